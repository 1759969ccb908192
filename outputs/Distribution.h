#pragma once

// A sensor's distribution of signal strengths or of intervals between its
// transmissions, as the chart shows it: the 20 bins as percentages of the
// counted readings, the chart's texts, where a printed chart goes on the
// page, and the numbers behind a chart as CSV lines. No window needed; the
// chart window and telmora-cli both take their figures from here.

#include "records/SummaryLimits.h"
#include "support/KestrixBasicLibrary.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Which distribution a chart shows. Stored in one byte.
enum TDistributionKind : std::uint8_t {
    dkRSSI = 0,
    dkTxInterval = 1,
};

constexpr int DistributionBins = SummaryHistogramBins;
// The counts of the 20 bins, in bin order (a summary's RSSIHistogram or
// IntervalHistogram).
using TDistributionCounts = std::array<std::int32_t, DistributionBins>;
using TDistributionPercentages = std::array<double, DistributionBins>;

// The caption of the percentage axis, whatever the kind.
constexpr const char* PercentageAxisCaption = "Readings (%)";

// "RSSI Distribution for ID=123" or "Tx interval Distribution for ID=123".
std::string DistributionHeading(TDistributionKind kind, std::int32_t sensorID);
// The caption of the horizontal axis: "Signal Strength (/10)" or
// "Intervals of 30 sec".
std::string DistributionAxisCaption(TDistributionKind kind);
// What bin 0..19 stands for: "0-9" ... "180-189", "190+" for RSSI (bin 19
// also takes everything above 199); "0-29 s" ... "570-599 s" for intervals.
// Empty for a bin outside 0..19.
std::string DistributionBinLabel(TDistributionKind kind, int bin);

// Each count as a percentage of the sum of all 20: count / total * 100.0,
// in double precision and unrounded, so they add up to 100 but for rounding
// error. The sum is taken in 64 bits, so that large counts cannot overflow
// it. No percentages (nullopt) when the counts add up to 0 or less: a
// sensor with one counted transmission has no intervals, for example.
std::optional<TDistributionPercentages> DistributionPercentages(const TDistributionCounts& counts);

// A rectangle in a device's pixels, right and bottom exclusive edges as the
// painter's drawing calls take them.
struct TChartRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TChartRect&) const = default;
};

// Where a printed chart goes on a page of pageWidth x pageHeight device
// pixels: 90 % of the page each way (rounded to the nearest pixel, halves
// to even), a twentieth of that from the left and top edges. A 6600 x 5100
// page gives 297, 229, 6237, 4819. A page without size gives an empty
// rectangle.
TChartRect ChartPrintRect(int pageWidth, int pageHeight);

// A percentage as the CSV gives it: the value the chart gets, in the
// shortest form that reads back as the same double, with at least two
// decimals ("75.00", "33.333333333333336", "0.00"). Always '.' as the
// decimal point.
std::string PercentageText(double percentage);

// The numbers behind a chart: the heading, then one line per bin
// "label,count,percentage" in bin order. When the counts add up to 0 every
// percentage is 0.00, as the chart shows nothing.
TStringList DistributionCsvLines(TDistributionKind kind, std::int32_t sensorID,
                                 const TDistributionCounts& counts);
