#pragma once

// The rules by which the lines of a record file make a sensor's summary:
// what counts as a transmission, what forms an interval, what is a gap, and
// which bins the figures fall into. Everything else in the loader only
// finds lines and their fields fast and hands them here. Inline throughout:
// the line reader's wide build takes its instructions only into code it
// inlines.

#include "analysis/GapSettings.h"
#include "analysis/SensorSummaries.h"
#include "records/SummaryLimits.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// An RSSI as the summary counts it. Above MaxRecordRSSI it counts as
// MaxRecordRSSI; negative values never come from the writer and are held at
// 0, so that no histogram is indexed outside its bins.
inline std::int32_t HeldRSSI(std::int32_t rssi)
{
    return std::clamp(rssi, 0, MaxRecordRSSI);
}

// Counts a transmission of RSSI rssi (held already).
[[gnu::always_inline]] inline void CountTransmission(TSensorSummaryRecord& s, std::int32_t rssi)
{
    ++s.Transmissions;
    s.RSSITotal += rssi;
    if (rssi < s.MinRSSI)
        s.MinRSSI = rssi;
    if (rssi > s.MaxRSSI)
        s.MaxRSSI = rssi;
    ++s.RSSIHistogram[static_cast<std::uint32_t>(rssi) / RSSIBinWidth];
}

// What a line of a sensor that has had a line before is, interval seconds
// after that line: a transmission that counts (a repeat does not when
// repeats are ignored), and whether it ends a gap. The timeline marks what
// the summary counts, so both ask here.
struct TFollowingLine {
    bool Counted;
    bool Gap;
};
[[gnu::always_inline]] inline TFollowingLine ClassifyFollowingLine(std::int64_t interval,
                                                                   const TGapSettings& settings)
{
    const bool counted = !settings.IgnoreRepeats || interval > RepeatedSignalSeconds;
    return {counted, counted && interval >= 0 && interval >= settings.GapSeconds};
}

// A line of a sensor that has had a line before: counts it and its interval
// from that line (at previousTime) as the rules say. A sensor's first line
// is simply counted (CountTransmission): it forms no interval.
// Returns what ClassifyFollowingLine made of the line, for a caller that
// marks it too.
[[gnu::always_inline]] inline TFollowingLine AddFollowingLine(TSensorSummaryRecord& s,
                                                              std::int32_t time, std::int32_t rssi,
                                                              std::int32_t previousTime,
                                                              const TGapSettings& settings)
{
    // An interval is measured from the sensor's previous line, counted or
    // not. 64-bit, as the difference of two record times can exceed 32 bits.
    const std::int64_t interval =
        static_cast<std::int64_t>(time) - static_cast<std::int64_t>(previousTime);
    const TFollowingLine line = ClassifyFollowingLine(interval, settings);
    if (line.Counted)
        CountTransmission(s, rssi);
    // The clock was set back: there is no meaningful interval.
    if (!line.Counted || interval < 0)
        return line;
    if (interval > s.MaxInterval)
        s.MaxInterval = static_cast<std::int32_t>(
            std::min<std::int64_t>(interval, std::numeric_limits<std::int32_t>::max()));
    if (interval < IntervalRangeSeconds) {
        ++s.IntervalHistogram[static_cast<std::uint32_t>(interval) / IntervalBinSeconds];
        s.IntervalTotal += interval;
    }
    if (line.Gap)
        ++s.GapCount;
    else
        ++s.IntervalCount;
    return line;
}

// Adds the counts, totals, extremes and bins of later to s: what the lines
// summarised in later add to those summarised in s. The times and the
// serial number are left to the caller, who knows which lines came last.
inline void AddCounts(TSensorSummaryRecord& s, const TSensorSummaryRecord& later)
{
    s.Transmissions += later.Transmissions;
    s.GapCount += later.GapCount;
    s.IntervalCount += later.IntervalCount;
    s.MaxInterval = std::max(s.MaxInterval, later.MaxInterval);
    s.MinRSSI = std::min(s.MinRSSI, later.MinRSSI);
    s.MaxRSSI = std::max(s.MaxRSSI, later.MaxRSSI);
    s.RSSITotal += later.RSSITotal;
    s.IntervalTotal += later.IntervalTotal;
    for (std::size_t k = 0; k < s.RSSIHistogram.size(); ++k) {
        s.RSSIHistogram[k] += later.RSSIHistogram[k];
        s.IntervalHistogram[k] += later.IntervalHistogram[k];
    }
}
