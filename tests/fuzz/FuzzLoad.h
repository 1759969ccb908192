#pragma once

// For the fuzz targets that compare two ways of loading a record file: a
// loader's whole result as one value, and the plain load to compare with
// (one thread, the default block, the reader for every x86-64 processor).

#include "analysis/GapSettings.h"
#include "analysis/SensorSummaries.h"
#include "analysis/loader/RecordLoader.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdint>
#include <string>
#include <vector>

// Everything a load leaves: the summaries, the span and the error it raised.
struct TFuzzLoadResult {
    std::vector<TSensorSummaryRecord> Summaries;
    std::int32_t First = 0;
    std::int32_t Last = 0;
    std::int64_t LinesRead = 0;
    bool Finished = false;
    std::int64_t ErrorLine = 0;
    std::string ErrorMessage;

    bool operator==(const TFuzzLoadResult&) const = default;
};

// Runs load() (a Load or Reload of loader) and takes what it leaves.
template <class TLoad> TFuzzLoadResult LoadAndTake(TRecordLoader& loader, TLoad load)
{
    TFuzzLoadResult result;
    try {
        result.Finished = load();
    } catch (const ERecordLineError& error) {
        result.ErrorLine = error.LineNumber();
        result.ErrorMessage = error.what();
    }
    const auto& summaries = loader.Summaries();
    result.Summaries.assign(summaries.begin(), summaries.end());
    result.First = loader.FirstRecordTime();
    result.Last = loader.LastRecordTime();
    result.LinesRead = loader.LinesRead();
    return result;
}

// The gap settings of a run: any threshold the dialog allows, repeats on or
// off.
inline TGapSettings FuzzGapSettings(TFuzzInput& input)
{
    TGapSettings settings;
    settings.GapSeconds = 1 + input.Value<std::uint16_t>() % 30000;
    settings.IgnoreRepeats = (input.Byte() & 1) != 0;
    return settings;
}

// The load every other way must agree with.
inline TFuzzLoadResult PlainLoad(const std::string& fileName, const TGapSettings& settings)
{
    TRecordLoader loader;
    TLoaderTuning tuning;
    tuning.Threads = 1;
    tuning.WideScan = false;
    loader.SetTuning(tuning);
    return LoadAndTake(loader, [&] { return loader.Load(fileName, settings); });
}

// Any way of reading a file the loader allows: any block size from the
// smallest, one or two threads, any split point, any limit of the later
// part's sensors, either line reader.
inline TLoaderTuning FuzzTuning(TFuzzInput& input)
{
    const std::uint8_t mode = input.Byte();
    TLoaderTuning tuning;
    // Mostly small blocks, so that short inputs cross many of them.
    tuning.BlockBytes = (mode & 1) != 0 ? 64 + input.Value<std::uint16_t>() % 4096
                                        : 64 + input.Value<std::uint8_t>();
    tuning.Threads = (mode & 2) != 0 ? 2 : 1;
    tuning.ParallelFromBytes = (mode & 4) != 0 ? 0 : input.Value<std::uint8_t>();
    tuning.SplitAt = input.Value<std::uint16_t>();
    tuning.LaterPartSensors = (mode & 8) != 0 ? input.Value<std::uint8_t>() % 8 : 4096;
    tuning.WideScan = (mode & 16) != 0;
    return tuning;
}
