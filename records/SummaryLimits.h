#pragma once

// The figures that decide how a sensor's transmissions are summarised: the
// RSSI range a record holds, the repeat window, and the bands of the two
// histograms. The decoder, the loader's rules and the distribution charts
// all take them from here, below all three, so that the bands a chart labels
// are the bands the loader fills.

#include <cstdint>

// The highest RSSI a record holds: the decoder writes no more, and the
// loader counts anything above it as this (so the top RSSI band is open).
constexpr std::int32_t MaxRecordRSSI = 199;

// A line that follows the same sensor's previous line by at most this many
// seconds is a repeated signal (when repeats are ignored).
constexpr std::int32_t RepeatedSignalSeconds = 2;

// Both histograms of a summary have this many bins.
constexpr int SummaryHistogramBins = 20;
// RSSI bin k holds the values RSSIBinWidth * k to RSSIBinWidth * (k + 1) - 1.
constexpr std::int32_t RSSIBinWidth = 10;
// Interval bin k holds the intervals IntervalBinSeconds * k to
// IntervalBinSeconds * (k + 1) - 1 seconds.
constexpr std::int32_t IntervalBinSeconds = 30;
// Intervals shorter than this fall into the histogram and the interval total.
constexpr std::int32_t IntervalRangeSeconds = SummaryHistogramBins * IntervalBinSeconds;

// The lowest RSSI of a summary that has counted none yet.
constexpr std::int32_t NoRSSIYet = 255;

static_assert(MaxRecordRSSI / RSSIBinWidth == SummaryHistogramBins - 1,
              "the top RSSI band must be the last bin");
