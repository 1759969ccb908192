// Gathering what the verdicts need of a record file: once, through the
// loader's line scan and field readers, on the caller's thread.

#include "analysis/SurveyReception.h"

#include "analysis/loader/LineScan.h"
#include "analysis/loader/LoadSinks.h"
#include "analysis/loader/SummaryRules.h"
#include "support/FileDescriptor.h"
#include "support/KestrixBasicLibrary.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace loader;

void TRSSITally::Add(std::int32_t rssi)
{
    const auto value = static_cast<std::uint8_t>(std::clamp(rssi, 0, MaxRecordRSSI));
    ++FCount;
    FTotal += value;
    if (!FCounts.empty()) {
        ++FCounts[value];
        return;
    }
    FValues.push_back(value);
    if (FValues.size() > ValuesHeld) {
        FCounts.assign(static_cast<std::size_t>(MaxRecordRSSI) + 1, 0);
        for (const std::uint8_t held : FValues)
            ++FCounts[held];
        std::vector<std::uint8_t>().swap(FValues);
    }
}

std::int32_t TRSSITally::Percentile(std::int32_t percent) const
{
    if (FCount == 0)
        return -1;
    // Nearest rank: the value at rank ceil(percent / 100 * count), from 1.
    const std::int64_t rank = std::clamp<std::int64_t>((percent * FCount + 99) / 100, 1, FCount);
    if (FCounts.empty()) {
        std::vector<std::uint8_t> sorted = FValues;
        std::nth_element(sorted.begin(), sorted.begin() + (rank - 1), sorted.end());
        return sorted[static_cast<std::size_t>(rank - 1)];
    }
    std::int64_t seen = 0;
    for (std::size_t value = 0; value < FCounts.size(); ++value) {
        seen += FCounts[value];
        if (seen >= rank)
            return static_cast<std::int32_t>(value);
    }
    return MaxRecordRSSI;
}

void TSurveyReception::Start(std::int32_t gapSeconds)
{
    *this = TSurveyReception();
    GapSeconds = gapSeconds;
}

std::size_t TSurveyReception::EntryFor(std::int32_t sensorID)
{
    if (!Sensors.empty() && sensorID == FLastID)
        return FLastEntry;
    const auto [at, added] = FIndex.try_emplace(sensorID, Sensors.size());
    if (added)
        Sensors.emplace_back().SensorID = sensorID;
    FLastID = sensorID;
    FLastEntry = at->second;
    return FLastEntry;
}

const TSensorReception* TSurveyReception::Find(std::int32_t sensorID) const
{
    const auto at = FIndex.find(sensorID);
    return at == FIndex.end() ? nullptr : &Sensors[at->second];
}

void TSurveyReception::AddLine(std::int32_t sensorID, std::int64_t time, std::int32_t rssi, bool lowBattery)
{
    if (Lines == 0)
        FirstLineTime = time;
    else if (IsReceiverSilence(LastLineTime, time, GapSeconds))
        Silences.push_back({LastLineTime, time});
    LastLineTime = time;
    ++Lines;

    TSensorReception& sensor = Sensors[EntryFor(sensorID)];
    if (lowBattery && !sensor.LowBattery)
        sensor.LowBatteryFirstTime = time;
    sensor.LowBattery = sensor.LowBattery || lowBattery;
    // A repeat is measured from the sensor's line before, counted or not,
    // as the loader measures it; it is counted once whatever the setting.
    const bool first = sensor.Transmissions == 0;
    const bool counted =
        first || ClassifyFollowingLine(time - sensor.LastLineTime, TGapSettings{GapSeconds, true}).Counted;
    sensor.LastLineTime = time;
    if (!counted)
        return;
    if (!first) {
        const std::int64_t interval = time - sensor.LastTime;
        if (interval >= 0) {
            sensor.Intervals.push_back(static_cast<std::uint16_t>(
                std::min<std::int64_t>(interval, std::numeric_limits<std::uint16_t>::max())));
            if (interval > GapSeconds)
                sensor.LongSilences.push_back({sensor.LastTime, time});
        }
    } else {
        sensor.FirstTime = time;
    }
    sensor.LastTime = first ? time : std::max(sensor.LastTime, time);
    ++sensor.Transmissions;
    sensor.RSSI.Add(HeldRSSI(rssi));
}

namespace {

// Field 3 of a record line: "True" when the sensor told of a low battery.
bool LowBatteryField(std::string_view line)
{
    std::size_t at = 0;
    for (int comma = 0; comma < 3; ++comma) {
        at = line.find(',', at);
        if (at == std::string_view::npos)
            return false;
        ++at;
    }
    const std::string_view field = line.substr(at, 4);
    return field.size() == 4 && (field[0] == 'T' || field[0] == 't') && (field[1] == 'r' || field[1] == 'R')
           && (field[2] == 'u' || field[2] == 'U') && (field[3] == 'e' || field[3] == 'E')
           && (line.size() == at + 4 || line[at + 4] == ',' || line[at + 4] == '\r' || line[at + 4] == '\n');
}

} // namespace

void TSurveyReceptionFeed::Line(const TRecordLine& line)
{
    FReception.AddLine(line.SensorID, line.Time, line.RSSI, LowBatteryField(line.Text));
}

namespace {

class TReceptionSink {
public:
    TReceptionSink(TSurveyReception& reception, TProgressPacer& pacer, std::uint64_t doneBefore)
        : FReception(reception), FPacer(pacer), FDoneBefore(doneBefore), FLines(reception.Lines)
    {
    }

    [[gnu::always_inline]] void Line(std::string_view text, const TLineMasks& masks)
    {
        TLineValues values;
        ReadLine(text, masks, FTimeDigits, ++FLines, values, FSpan);
        FReception.AddLine(values.ID, values.Time, values.RSSI, LowBatteryField(text));
    }
    void Reached(std::uint64_t offset, bool endsInCR)
    {
        FReception.Position.Offset = offset;
        FReception.Position.EndsInCR = endsInCR;
    }
    // Text after the last line break: a line still being written, or the
    // last line of a file that ends without a break. Taken when its fields
    // can be read (the next read then starts afresh, as it may have grown);
    // left for the next read when not.
    void LastLine(std::string_view text)
    {
        // The text may lie anywhere: read it from a copy with room after it.
        std::string copy(text.size() + LineReadAhead, '\0');
        text.copy(copy.data(), text.size());
        TLineValues values;
        TDataSpan span;
        try {
            ReadLine(std::string_view(copy.data(), text.size()), LineMasks(copy.data()), FTimeDigits, FLines + 1,
                     values, span);
        } catch (const ERecordLineError&) {
            return;
        }
        ++FLines;
        FReception.AddLine(values.ID, values.Time, values.RSSI, LowBatteryField(text));
        FTookLastLine = true;
    }
    bool TookLastLine() const { return FTookLastLine; }
    bool Progress(std::uint64_t done) { return FPacer.Report(FDoneBefore + done); }

private:
    TSurveyReception& FReception;
    TProgressPacer& FPacer;
    const std::uint64_t FDoneBefore;
    TTimeDigits FTimeDigits;
    TDataSpan FSpan;
    std::int64_t FLines;
    bool FTookLastLine = false;
};

// Reads [from, size) of the open file into reception.
bool ReadInto(const TFileDescriptor& file, std::uint64_t from, std::uint64_t size, TSurveyReception& reception,
              const TLoadProgress& progress)
{
    TProgressPacer pacer(size, progress);
    TReceptionSink sink(reception, pacer, from);
    // Final until the read is done: a bad line leaves it so.
    reception.Position.Final = true;
    const bool skipLineFeed = reception.Position.EndsInCR;
    reception.Position.Offset = from;
    const TReadResult result = ReadLines(file.Get(), from, size, true, skipLineFeed, LoaderTuning(), sink);
    if (result != TReadResult::Done || !pacer.Finish())
        return false;
    // Whole lines only (a last line left unread aside): it may be gone on from.
    reception.Position.Final = sink.TookLastLine();
    return true;
}

} // namespace

bool ReadSurveyReception(const std::string& fileName, std::int32_t gapSeconds, TSurveyReception& reception,
                         const TLoadProgress& progress)
{
    reception.Start(gapSeconds);
    TFileDescriptor file;
    std::uint64_t size = 0;
    if (!OpenForLineScan(fileName, file, size))
        return false;
    TOpenFileInfo info;
    if (size > 0 && DescribeOpenFile(file.Get(), info)) {
        reception.Position.Device = info.Device;
        reception.Position.Inode = info.Inode;
    }
    reception.Position.FileName = fileName;
    if (ReadInto(file, 0, size, reception, progress))
        return true;
    reception.Start(gapSeconds);
    return false;
}

bool ReadSurveyReceptionOnwards(const std::string& fileName, std::int32_t gapSeconds, TSurveyReception& reception)
{
    const TSurveyReception::TPosition& at = reception.Position;
    if (at.Final || at.FileName != fileName || reception.GapSeconds != gapSeconds)
        return ReadSurveyReception(fileName, gapSeconds, reception);
    TFileDescriptor file;
    std::uint64_t size = 0;
    TOpenFileInfo info;
    if (!OpenForLineScan(fileName, file, size) || !DescribeOpenFile(file.Get(), info) || !info.Regular
        || info.Device != at.Device || info.Inode != at.Inode || size < at.Offset)
        return ReadSurveyReception(fileName, gapSeconds, reception);
    if (size == at.Offset)
        return true;
    return ReadInto(file, at.Offset, size, reception, {});
}
