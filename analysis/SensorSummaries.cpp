#include "analysis/SensorSummaries.h"

#include "support/KestrixBasicLibrary.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>

std::int32_t GapSeconds = 600;
bool IgnoreRepeatedSignals = true;

namespace {

constexpr std::size_t NoEntry = std::numeric_limits<std::size_t>::max();
// The receiver reports one-byte IDs, so these get a direct index; any other
// ID a file may hold goes through the hash map.
constexpr std::size_t DirectIDs = 256;

std::vector<TSensorSummaryRecord> Summaries;
std::array<std::size_t, DirectIDs> DirectIndex = [] {
    std::array<std::size_t, DirectIDs> index{};
    index.fill(NoEntry);
    return index;
}();
std::unordered_map<std::int32_t, std::size_t> OtherIndex;

struct TDataSpan {
    std::int32_t First = -1;
    std::int32_t Last = -1;
    std::int64_t Lines = 0;
};
TDataSpan Span;

std::size_t IndexOf(std::int32_t sensorID)
{
    if (static_cast<std::uint32_t>(sensorID) < DirectIDs)
        return DirectIndex[static_cast<std::uint32_t>(sensorID)];
    const auto found = OtherIndex.find(sensorID);
    return found == OtherIndex.end() ? NoEntry : found->second;
}

// The entry of sensorID, appended fresh when the ID is new.
TSensorSummaryRecord& EntryFor(std::int32_t sensorID, bool& isNew)
{
    std::size_t* slot = nullptr;
    if (static_cast<std::uint32_t>(sensorID) < DirectIDs) {
        slot = &DirectIndex[static_cast<std::uint32_t>(sensorID)];
    } else {
        slot = &OtherIndex.try_emplace(sensorID, NoEntry).first->second;
    }
    isNew = *slot == NoEntry;
    if (isNew) {
        *slot = Summaries.size();
        Summaries.emplace_back().SensorID = sensorID;
    }
    return Summaries[*slot];
}

[[noreturn]] void RaiseBadField(std::string_view text, std::int64_t lineNumber)
{
    throw ERecordLineError(InvalidIntegerMessage(text), lineNumber);
}

std::int32_t ReadField(std::string_view text, std::int64_t lineNumber)
{
    std::int32_t value = 0;
    if (!TryStrToInt(text, value))
        RaiseBadField(text, lineNumber);
    return value;
}

struct TLoadParameters {
    std::int32_t GapSeconds;
    bool IgnoreRepeats;
};

void SummariseLine(std::string_view line, std::int64_t lineNumber, const TLoadParameters& load)
{
    // Fields 0 to 5 at every comma; an absent field is empty text.
    std::string_view fields[6];
    {
        const char* const begin = line.data();
        const char* const end = begin + line.size();
        const char* fieldStart = begin;
        int index = 0;
        for (const char* p = begin; p != end; ++p) {
            if (*p == ',') {
                fields[index] = std::string_view(fieldStart, static_cast<std::size_t>(p - fieldStart));
                fieldStart = p + 1;
                if (++index == 6)
                    break;
            }
        }
        if (index < 6)
            fields[index] = std::string_view(fieldStart, static_cast<std::size_t>(end - fieldStart));
    }

    const std::int32_t id = ReadField(fields[0], lineNumber);
    const std::int32_t time = ReadField(fields[1], lineNumber);
    // The span is taken from the first and the last line in file order, and
    // is kept even when this line's RSSI turns out to be bad.
    if (Span.Lines == 0)
        Span.First = time;
    Span.Last = time;
    ++Span.Lines;
    // Negative values never come from the writer; they are held at 0 so that
    // no histogram is indexed outside its bins.
    const std::int32_t rssi = std::clamp(ReadField(fields[2], lineNumber), 0, 199);

    bool isNew = false;
    TSensorSummaryRecord& s = EntryFor(id, isNew);
    s.PreviousTime = s.LastTime;
    s.LastTime = time;

    const std::string_view serial = fields[5];
    if (!(serial.size() == 1 && serial.front() == '0'))
        s.SerialNumber.assign(serial);

    // A sensor's first line is its first transmission, whatever its time: it
    // is counted and forms no interval. After that an interval is measured
    // from the sensor's previous line, counted or not. 64-bit, as the
    // difference of two record times can exceed 32 bits.
    const std::int64_t interval =
        static_cast<std::int64_t>(s.LastTime) - static_cast<std::int64_t>(s.PreviousTime);
    bool counted = true;
    bool formsInterval = !isNew;
    if (!isNew && load.IgnoreRepeats) {
        counted = interval > 2;
        formsInterval = counted;
    }
    // The clock was set back: there is no meaningful interval.
    if (interval < 0)
        formsInterval = false;

    if (counted) {
        ++s.Transmissions;
        s.RSSITotal += rssi;
        if (rssi < s.MinRSSI)
            s.MinRSSI = rssi;
        if (rssi > s.MaxRSSI)
            s.MaxRSSI = rssi;
        ++s.RSSIHistogram[static_cast<std::size_t>(rssi / 10)];
    }
    if (formsInterval) {
        if (interval > s.MaxInterval)
            s.MaxInterval = static_cast<std::int32_t>(
                std::min<std::int64_t>(interval, std::numeric_limits<std::int32_t>::max()));
        const std::int64_t bin = interval / 30;
        if (bin < 20) {
            ++s.IntervalHistogram[static_cast<std::size_t>(bin)];
            s.IntervalTotal += interval;
        }
        if (interval < load.GapSeconds)
            ++s.IntervalCount;
        else
            ++s.GapCount;
    }
}

} // namespace

const std::vector<TSensorSummaryRecord>& SensorSummaries()
{
    return Summaries;
}

void ClearSensorSummaries()
{
    // Swapped with empty ones so that a large file's memory is given back.
    std::vector<TSensorSummaryRecord>().swap(Summaries);
    std::unordered_map<std::int32_t, std::size_t>().swap(OtherIndex);
    DirectIndex.fill(NoEntry);
}

std::int32_t FirstRecordTime()
{
    return Span.First;
}

std::int32_t LastRecordTime()
{
    return Span.Last;
}

std::int64_t RecordLinesRead()
{
    return Span.Lines;
}

void ResetDataSpan()
{
    Span = TDataSpan{};
}

TSensorSummaryRecord FindSensorSummary(std::int32_t sensorID)
{
    const std::size_t index = IndexOf(sensorID);
    if (index != NoEntry)
        return Summaries[index];
    TSensorSummaryRecord fresh;
    fresh.SensorID = sensorID;
    return fresh;
}

void StoreSensorSummary(std::int32_t sensorID, const TSensorSummaryRecord& summary)
{
    bool isNew = false;
    TSensorSummaryRecord& entry = EntryFor(sensorID, isNew);
    entry = summary;
    entry.SensorID = sensorID;
}

bool LoadRecordFile(const std::string& fileName, const TLoadProgress& progress)
{
    ClearSensorSummaries();
    // Fixed for the whole load, even if a handler run during a retry wait
    // changes the settings.
    const TLoadParameters load{GapSeconds, IgnoreRepeatedSignals};
    const TDataSpan spanBefore = Span;
    std::int64_t lineNumber = 0;
    auto startAgain = [&] {
        ClearSensorSummaries();
        Span = spanBefore;
        lineNumber = 0;
    };

    TFileLineCallbacks callbacks;
    callbacks.OnLine = [&](std::string_view line) { SummariseLine(line, ++lineNumber, load); };
    callbacks.OnRestart = startAgain;
    callbacks.OnProgress = progress;
    if (!ForEachFileLine(fileName, callbacks))
        startAgain();
    return true;
}
