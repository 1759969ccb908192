#pragma once

// The timeline's cells, spans, rows and table of sensors, private to the
// timeline's own sources (through TimelineBuilder.h): bins packed in 8
// bytes, the spans a row marks, and a few bytes for every sensor, row or not.

#include "analysis/Timeline.h"

#include "analysis/loader/FieldReaders.h"
#include "analysis/loader/SensorIDIndex.h"
#include "analysis/loader/SummaryTable.h"
#include "analysis/loader/TwoPartRead.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace timeline {

using loader::MergeLaterPart;
using loader::NoEntry;
using loader::TDataSpan;
using loader::TKeptFirstLine;
using loader::TLineValues;
using loader::TSummaryTable;

inline constexpr std::uint32_t NoRow = std::numeric_limits<std::uint32_t>::max();
// Rows that get the room for their bins when they are made.
inline constexpr std::size_t ReservedRows = 1024;

inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

inline std::int64_t CeilDiv(std::int64_t a, std::int64_t b)
{
    return -FloorDiv(-a, b);
}

inline constexpr std::array<std::int64_t, 14> BinLadder = {
    1, 2, 10, 30, 60, 120, 600, 1800, 3600, 7200, 21600, 43200, 86400, 604800};

// A bin in 8 bytes: the RSSI total in the low 32 bits, the count in the
// next 24, the lowest RSSI in the top 8. A bin that would overflow is
// moved whole to the spilled cells, which hold 64-bit figures; that takes
// some 16 million transmissions of one sensor in one bin, so there are few.
inline constexpr std::uint64_t MaxPackedCount = 0xFFFFFF;
inline constexpr std::uint64_t MaxPackedTotal = 0xFFFFFFFF;

inline std::uint64_t PackedCount(std::uint64_t c)
{
    return (c >> 32) & MaxPackedCount;
}

inline TTimelineCell Unpacked(std::uint64_t c)
{
    TTimelineCell cell;
    cell.Transmissions = static_cast<std::int64_t>(PackedCount(c));
    cell.RSSITotal = static_cast<std::int64_t>(c & MaxPackedTotal);
    cell.MinRSSI = static_cast<std::int32_t>(c >> 56);
    return cell;
}

inline void AddCell(TTimelineCell& to, const TTimelineCell& cell)
{
    if (cell.Transmissions == 0)
        return;
    to.MinRSSI = to.Transmissions == 0 ? cell.MinRSSI : std::min(to.MinRSSI, cell.MinRSSI);
    to.Transmissions += cell.Transmissions;
    to.RSSITotal += cell.RSSITotal;
}

// Adds span after the spans before it, or widens the last one when span
// starts within one bin of its end and is shorter than a bin itself (a
// stretch no cell could show apart). Longer ones stay apart, so that each
// can be judged by its length: no more of them than bins.
inline void AddSpan(std::vector<TTimelineSpan>& spans, std::int64_t from, std::int64_t to,
             std::int64_t binSeconds)
{
    if (!spans.empty()) {
        TTimelineSpan& last = spans.back();
        if (from >= last.From && from - last.To < binSeconds && to - from < binSeconds) {
            last.To = std::max(last.To, to);
            ++last.Count;
            return;
        }
    }
    spans.push_back({from, to, 1});
}

inline const std::vector<TTimelineSpan> NoSpans;

// Intervals a row keeps for the inference of its sensor's period: its
// first ones, enough for a median.
inline constexpr std::size_t SampledIntervals = 64;

struct TTimelineRow {
    std::int32_t SensorID = 0;
    // The absolute bin (record seconds / width, rounded down) of Cells[0].
    std::int64_t FirstBin = 0;
    std::vector<std::uint64_t> Cells;
    std::vector<TTimelineSpan> Gaps;
    std::int64_t GapCount = 0;
    // The first SampledIntervals intervals between counted transmissions.
    std::vector<std::uint16_t> Intervals;
    // Its first and last counted transmission, record seconds.
    std::int64_t FirstHeard = std::numeric_limits<std::int64_t>::max();
    std::int64_t LastHeard = std::numeric_limits<std::int64_t>::min();

    void Heard(std::int64_t time)
    {
        FirstHeard = std::min(FirstHeard, time);
        LastHeard = std::max(LastHeard, time);
    }

    void SampleInterval(std::int64_t interval)
    {
        if (interval >= 0 && Intervals.size() < SampledIntervals)
            Intervals.push_back(static_cast<std::uint16_t>(
                std::min<std::int64_t>(interval, std::numeric_limits<std::uint16_t>::max())));
    }
};

// What the timeline keeps of every sensor, row or not: 12 bytes, and some
// 5 more in the index. The rules need the time of its last line; the rows,
// which row is its.
struct TSensorEntry {
    std::int32_t SensorID = 0;
    std::int32_t LastTime = -1;
    std::uint32_t Row = NoRow;
};

// The timeline's sensors in order of first appearance, found by ID as the
// loader's table finds its summaries, and the data span.
class TSensorTable {
    auto IDOf() const
    {
        return [this](std::size_t i) { return FEntries[i].SensorID; };
    }

public:
    TDataSpan Span;
    // Only in a table of a later part of a file: for each entry, its first
    // line there, held back (see the loader's AddLine).
    std::vector<TKeptFirstLine> Kept;

    std::size_t Count() const { return FEntries.size(); }
    TSensorEntry& At(std::size_t i) { return FEntries[i]; }
    const TSensorEntry& At(std::size_t i) const { return FEntries[i]; }

    std::size_t IndexOf(std::int32_t sensorID) const
    {
        if (!loader::TIDIndex::Holds(sensorID))
            return FDirect[static_cast<std::uint32_t>(sensorID)] == 0
                       ? NoEntry
                       : FDirect[static_cast<std::uint32_t>(sensorID)] - 1;
        return FOther.Find(sensorID, IDOf());
    }

    // The entry of sensorID, appended fresh when the ID is new.
    [[gnu::always_inline]] std::size_t EntryFor(std::int32_t sensorID, bool& isNew)
    {
        const std::size_t count = Count();
        std::size_t index = count;
        if (!loader::TIDIndex::Holds(sensorID)) {
            std::uint32_t& direct = FDirect[static_cast<std::uint32_t>(sensorID)];
            if (direct == 0)
                direct = static_cast<std::uint32_t>(count + 1);
            index = direct - 1;
        } else {
            index = FOther.FindOrAdd(sensorID, count, IDOf());
        }
        isNew = index == count;
        if (isNew)
            FEntries.push_back({sensorID, -1, NoRow});
        return index;
    }

    std::size_t MemoryBytes() const
    {
        return FEntries.capacity() * sizeof(TSensorEntry) + Kept.capacity() * sizeof(TKeptFirstLine)
               + FOther.MemoryBytes();
    }

private:
    std::vector<TSensorEntry> FEntries;
    // Entry plus one of each small ID (0: none).
    std::array<std::uint32_t, loader::DirectlyIndexedIDs> FDirect{};
    loader::TIDIndex FOther;
};

} // namespace timeline
