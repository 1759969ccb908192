#pragma once

// What the verdicts need of a record file, gathered in one pass by the
// loader's line scan and field readers: for each sensor the times and
// RSSI of its transmissions (a repeat counted once, whatever the repeat
// setting), its intervals, its long silences and whether it told of a low
// battery; and the receiver silences. Held compactly: 3 bytes a
// transmission (an interval of 2 bytes, an RSSI of 1), the RSSI values
// folded into 200 counters once a sensor has more than 800 of them, and
// only the silences longer than the gap setting as spans. Everything is
// held by value: nothing points into the loader's tables, which a reload
// frees.

#include "analysis/ReceiverSilences.h"
#include "analysis/RecordLoading.h"
#include "analysis/SensorSummaries.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// A sensor's own silence: from one transmission to the next.
struct TSilenceSpan {
    std::int64_t From = 0;
    std::int64_t To = 0;
};

// The RSSI values of a sensor's transmissions, for their percentiles.
class TRSSITally {
public:
    void Add(std::int32_t rssi);
    std::int64_t Count() const { return FCount; }
    std::int64_t Total() const { return FTotal; }
    // The nearest-rank percentile: the smallest value that at least
    // percent % of the values do not exceed; -1 without values.
    std::int32_t Percentile(std::int32_t percent) const;

private:
    static constexpr std::size_t ValuesHeld = 800;
    std::vector<std::uint8_t> FValues;
    std::vector<std::uint32_t> FCounts;
    std::int64_t FCount = 0;
    std::int64_t FTotal = 0;
};

struct TSensorReception {
    std::int32_t SensorID = 0;
    // First and last transmission heard, record seconds.
    std::int64_t FirstTime = -1;
    std::int64_t LastTime = -1;
    // Transmissions heard, each repeat counted once.
    std::int64_t Transmissions = 0;
    // The intervals between its transmissions in file order (repeats left
    // out, a line out of time order making none), held at 65535 s.
    std::vector<std::uint16_t> Intervals;
    // The intervals longer than the gap setting, as spans.
    std::vector<TSilenceSpan> LongSilences;
    TRSSITally RSSI;
    // Some line carried the low-battery flag; the time of the first that
    // did (-1 when none).
    bool LowBattery = false;
    std::int64_t LowBatteryFirstTime = -1;
    // The time of its last line, repeats included.
    std::int64_t LastLineTime = -1;
};

struct TSurveyReception {
    std::int32_t GapSeconds = 600;
    // The first and the last line of the file in file order (the data
    // span); -1 when there is none.
    std::int64_t FirstLineTime = -1;
    std::int64_t LastLineTime = -1;
    std::int64_t Lines = 0;
    std::vector<TReceiverSilence> Silences;
    // In the order of their first lines.
    std::vector<TSensorReception> Sensors;

    // Where the last read of a file stopped, for going on when it grew:
    // the file, the offset after the last line break read (a CR read last
    // when EndsInCR), and whether the read may not be gone on from (a last
    // line without its break taken, a line that could not be read).
    struct TPosition {
        std::string FileName;
        std::uint64_t Device = 0;
        std::uint64_t Inode = 0;
        std::uint64_t Offset = 0;
        bool EndsInCR = false;
        bool Final = true;
    } Position;

    // Gathers lines one by one; what the file read does for each line.
    void Start(std::int32_t gapSeconds);
    void AddLine(std::int32_t sensorID, std::int64_t time, std::int32_t rssi, bool lowBattery);
    // The sensor's entry; nullptr when it sent no line.
    const TSensorReception* Find(std::int32_t sensorID) const;

private:
    std::unordered_map<std::int32_t, std::size_t> FIndex;
    std::int32_t FLastID = 0;
    std::size_t FLastEntry = 0;
    std::size_t EntryFor(std::int32_t sensorID);
};

// Gathers the lines of another reading's pass over a record file into
// reception (started first with the gap it is to be read with): the
// survey report's one pass gives the timeline, the summaries and this.
class TSurveyReceptionFeed : public TRecordLineFeed {
public:
    explicit TSurveyReceptionFeed(TSurveyReception& reception) : FReception(reception) {}
    void Line(const TRecordLine& line) override;

private:
    TSurveyReception& FReception;
};

// Reads the record file fileName into reception (emptied first). A file
// that does not exist or cannot be read gives no lines (false). A line
// whose fields cannot be read raises ERecordLineError, as the loader does;
// reception then holds the lines before it. Text after the last line break
// that is no whole record (a line still being written) is left out.
bool ReadSurveyReception(const std::string& fileName, std::int32_t gapSeconds, TSurveyReception& reception,
                         const TLoadProgress& progress = {});
// The same, but when reception holds the same file read with the same gap
// setting and the file has only grown since, only the lines added are
// read (as a followed file grows during a test).
bool ReadSurveyReceptionOnwards(const std::string& fileName, std::int32_t gapSeconds, TSurveyReception& reception);
