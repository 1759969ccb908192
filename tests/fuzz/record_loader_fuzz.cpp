// Any bytes as a record file, read by either line reader. The loader never
// crashes, stops only with the conversion error naming a line of the file,
// and gives summaries that hold together; with repeats counted, each
// sensor's count, RSSI figures, serial number and latest time, and the data
// span, agree with the same lines read one by one with the strict field
// helpers.

#include "analysis/SensorSummaries.h"
#include "support/KestrixBasicLibrary.h"
#include "tests/fuzz/FuzzFile.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <string>

namespace {

// What the strict field helpers make of the lines.
struct TExpectedSensor {
    std::int32_t Transmissions = 0;
    std::int64_t RSSITotal = 0;
    std::int32_t MinRSSI = 255;
    std::int32_t MaxRSSI = 0;
    std::int32_t LastTime = -1;
    std::string SerialNumber;
};

void CheckSummaryHoldsTogether(const TSensorSummaryRecord& s)
{
    const auto sum = [](const auto& bins) {
        return std::accumulate(bins.begin(), bins.end(), std::int64_t{0});
    };
    FUZZ_CHECK(s.Transmissions >= 0);
    FUZZ_CHECK(sum(s.RSSIHistogram) == s.Transmissions);
    if (s.Transmissions > 0) {
        FUZZ_CHECK(0 <= s.MinRSSI && s.MinRSSI <= s.MaxRSSI && s.MaxRSSI <= 199);
        FUZZ_CHECK(s.RSSITotal >= std::int64_t{s.MinRSSI} * s.Transmissions);
        FUZZ_CHECK(s.RSSITotal <= std::int64_t{s.MaxRSSI} * s.Transmissions);
    } else {
        FUZZ_CHECK(s.MinRSSI == 255 && s.MaxRSSI == 0 && s.RSSITotal == 0);
    }
    const std::int64_t intervals = sum(s.IntervalHistogram);
    FUZZ_CHECK(s.GapCount >= 0 && s.IntervalCount >= 0 && s.MaxInterval >= 0);
    FUZZ_CHECK(intervals <= std::int64_t{s.GapCount} + s.IntervalCount);
    FUZZ_CHECK(s.IntervalTotal >= 0 && s.IntervalTotal <= 599 * intervals);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TFuzzFile file;
    TFuzzInput input(data, size);
    const std::uint8_t mode = input.Byte();
    GapSeconds = 1 + input.Value<std::uint16_t>() % 30000;
    IgnoreRepeatedSignals = (mode & 1) != 0;
    // Both line readers: the one using AVX2 (where the processor has it)
    // and the one for every x86-64 processor.
    TLoaderTuning tuning;
    tuning.WideScan = (mode & 2) != 0;
    SetLoaderTuning(tuning);
    file.Write(input.Rest());

    ResetDataSpan();
    bool completed = false;
    std::int64_t badLine = 0;
    try {
        completed = LoadRecordFile(file.Name());
    } catch (const ERecordLineError& error) {
        badLine = error.LineNumber();
        const std::string message = error.what();
        FUZZ_CHECK(message.size() >= 2 && message.front() == '\'');
        FUZZ_CHECK(message.ends_with("' is not a valid integer value"));
    }

    const TStringList lines = LoadLinesFromFile(file.Name());
    const std::int64_t lineCount = static_cast<std::int64_t>(lines.size());
    FUZZ_CHECK(completed != (badLine > 0));
    FUZZ_CHECK(badLine <= lineCount);
    FUZZ_CHECK(RecordLinesRead() <= lineCount);

    std::set<std::int32_t> ids;
    std::int64_t counted = 0;
    for (const TSensorSummaryRecord& s : SensorSummaries()) {
        FUZZ_CHECK(ids.insert(s.SensorID).second);
        CheckSummaryHoldsTogether(s);
        counted += s.Transmissions;
    }
    if (!completed)
        return 0;

    // Every line is a summarised line from here on.
    FUZZ_CHECK(RecordLinesRead() == lineCount);
    FUZZ_CHECK(counted <= lineCount);
    std::map<std::int32_t, TExpectedSensor> expected;
    for (const std::string& line : lines) {
        std::int32_t id = 0;
        std::int32_t time = 0;
        std::int32_t rssi = 0;
        FUZZ_CHECK(TryStrToInt(FirstField(line, ","), id));
        FUZZ_CHECK(TryStrToInt(GetField(line, ",", 1), time));
        FUZZ_CHECK(TryStrToInt(GetField(line, ",", 2), rssi));
        rssi = std::clamp(rssi, 0, 199);
        TExpectedSensor& sensor = expected[id];
        ++sensor.Transmissions;
        sensor.RSSITotal += rssi;
        sensor.MinRSSI = std::min(sensor.MinRSSI, rssi);
        sensor.MaxRSSI = std::max(sensor.MaxRSSI, rssi);
        sensor.LastTime = time;
        const std::string serial = GetField(line, ",", 5);
        if (serial != "0")
            sensor.SerialNumber = serial;
    }
    FUZZ_CHECK(SensorSummaries().size() == expected.size());
    if (!lines.empty()) {
        FUZZ_CHECK(FirstRecordTime() == StrToInt(GetField(lines.front(), ",", 1)));
        FUZZ_CHECK(LastRecordTime() == StrToInt(GetField(lines.back(), ",", 1)));
    }
    for (const auto& [id, sensor] : expected) {
        const TSensorSummaryRecord s = FindSensorSummary(id);
        // A sensor's first line is always counted.
        FUZZ_CHECK(s.Transmissions >= 1);
        FUZZ_CHECK(s.LastTime == sensor.LastTime);
        FUZZ_CHECK(s.SerialNumber == sensor.SerialNumber);
        if (!IgnoreRepeatedSignals) {
            FUZZ_CHECK(s.Transmissions == sensor.Transmissions);
            FUZZ_CHECK(s.RSSITotal == sensor.RSSITotal);
            FUZZ_CHECK(s.MinRSSI == sensor.MinRSSI);
            FUZZ_CHECK(s.MaxRSSI == sensor.MaxRSSI);
        }
    }
    return 0;
}
