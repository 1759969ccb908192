// Decoder throughput over a million receiver lines, and record writes per
// second (each write opens, appends to and closes the record file).
//   build/bench/decoder_bench

#include "acquisition/PacketDecoder.h"
#include "acquisition/PacketEncoder.h"
#include "records/Coverage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

// Lines per pass; also the item count that turns passes into line rates.
constexpr int MillionLines = 1'000'000;

// A receiver's output: mostly data packets, some status packets with serial
// numbers, a few low-battery and alarm packets, RSSI spread over the range.
std::string ReceiverText(int lines)
{
    // A fixed seed makes every run decode the same text.
    std::mt19937 random(42);
    std::string text;
    // The reserve assumes about 16 bytes per encoded line.
    text.reserve(static_cast<std::size_t>(lines) * 16);
    for (int i = 0; i < lines; ++i) {
        const auto id = static_cast<std::uint8_t>(1 + random() % 200);
        const auto rssi = static_cast<std::uint8_t>(40 + random() % 180);
        // kind runs from 0 to 99, so 85, 10, 3 and 2 lines in a hundred take the four packet forms
        // below, in that order.
        const unsigned kind = random() % 100;
        if (kind < 85)
            text += EncodeReceiverLine({id, rssi, 0, 0, 0x12, 0x34, 0x56});
        else if (kind < 95)
            text += EncodeReceiverLine({id, rssi, 1, 99, 0xA1, 0x23, 0x45});
        else if (kind < 98)
            text += EncodeReceiverLine({id, rssi, 2, 0, 0xBB, 0xBB, 0x00});
        else
            text += EncodeReceiverLine({id, rssi, 0, 99, 0xD0, 0x00, 0x00});
    }
    return text;
}

void DecodeMillionLines(benchmark::State& state)
{
    const std::string text = ReceiverText(MillionLines);
    const TDateTime now = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    const TFormatSettings settings = DefaultFormatSettings();
    std::size_t logBytes = 0;
    std::int64_t records = 0;
    for (auto _ : state) {
        // Each pass starts from a new buffer holding the whole text.
        TReceiveBuffer buffer{text};
        ProcessReceivedData(
            buffer, [now] { return now; },
            [&logBytes](const std::string& line) { logBytes += line.size(); },
            [&records](const TCoverageRecord& record) {
                // Summing the IDs and passing the sum to DoNotOptimize keeps the record callback
                // from being optimized away.
                records += record.ID;
                benchmark::DoNotOptimize(records);
            },
            settings);
    }
    benchmark::DoNotOptimize(logBytes);
    // With one item per line, the reported items per second are lines per second.
    state.SetItemsProcessed(state.iterations() * MillionLines);
    // kIsIterationInvariantRate multiplies the value by the iterations and divides by the time: 3
    // passes in 1.5 s give 3 × 1,000,000 / 1.5 = 2,000,000 lines per second.
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(MillionLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(DecodeMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void WriteRecords(benchmark::State& state)
{
    // The process ID in the name keeps simultaneous runs from sharing one file.
    const auto file = std::filesystem::temp_directory_path()
                      / ("telmora-bench-" + std::to_string(::getpid()) + ".crf");
    // Removes a leftover file, so the timed writes start on an empty one.
    std::filesystem::remove(file);
    SetCoverageFileName(file.string());
    SetRecording(true);
    TCoverageRecord record;
    record.ID = 37;
    record.Time = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    record.SerialNo = "0";
    record.DataBytes = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF};
    record.RSSI = 90;
    for (auto _ : state)
        WriteCoverageRecord(record);
    SetRecording(false);
    state.SetItemsProcessed(state.iterations());
    // A value of 1 per iteration, taken as a rate, gives writes per second.
    state.counters["writes_per_second"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(file);
}
// A fixed 100,000 iterations means the timed loop appends 100,000 records to the file.
BENCHMARK(WriteRecords)->Iterations(100'000)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
