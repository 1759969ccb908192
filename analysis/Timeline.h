#pragma once

// The reception timeline of a record file: for each sensor, how many
// transmissions were heard in each stretch of time (a bin), with the
// lowest and the summed RSSI; the sensor's gaps; and the spans in which no
// sensor at all was heard (the receiver was silent). Built in one pass over
// the file by the loader's own line scan and rules, so that a sensor's
// counts over all bins add up to its "Transmissions" and its gaps to its
// "Gaps" in the report table.
//
// The bins are as fine as the data allow: they start as wide as the span
// between the file's first and last lines needs for MaxBins of them (one
// second at least) and widen (each width a multiple of the one before)
// while the span would need more, so the timeline never holds more than
// rows x MaxBins cells of 8 bytes, nor more than MaxCells in all. Bins start at whole multiples of
// their width counted from the record epoch (local midnight), so an hour
// bin starts on the hour. Any wider stretch is read with Cells().

#include "analysis/GapSettings.h"
#include "analysis/RecordLoading.h"
#include "analysis/SensorSummaries.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// At most this many bins across the span, unless the caller asks otherwise.
constexpr std::size_t TimelineMaxBins = 4096;
// Rows held at most: with a million sensor IDs only these many get bins
// (the others are counted in the summaries alone).
constexpr std::size_t TimelineMaxRows = 20000;
// Cells held at most (8 bytes each): the bins widen sooner when many rows
// are held.
constexpr std::size_t TimelineMaxCells = std::size_t{8} << 20;

struct TTimelineOptions {
    // Width of a bin in seconds; 0 lets the span choose. A given width is
    // doubled as often as the limits below need.
    std::int32_t BinSeconds = 0;
    std::size_t MaxBins = TimelineMaxBins;
    std::size_t MaxRows = TimelineMaxRows;
    std::size_t MaxCells = TimelineMaxCells;
    // When not empty: only these sensors get rows (in this order of
    // preference when there are more than MaxRows), e.g. the first rows of
    // the table as sorted.
    std::vector<std::int32_t> RowSensors;
    // Keep the report's summaries of every sensor too (Summaries()), made
    // from the same lines in the same pass: some 250 bytes a sensor more.
    // Without them the timeline holds its rows and bins and some 17 bytes
    // for each sensor without a row.
    bool KeepSummaries = false;
};

// The sensors of a table's order that get the timeline's rows: the first
// options.MaxRows of them.
inline std::vector<std::int32_t> TimelineRowSensors(const std::vector<std::int32_t>& order,
                                                    const TTimelineOptions& options)
{
    const std::size_t rows = std::min(order.size(), options.MaxRows);
    return {order.begin(), order.begin() + static_cast<std::ptrdiff_t>(rows)};
}

// What was heard of one sensor in a stretch of time.
struct TTimelineCell {
    std::int64_t Transmissions = 0;
    // Meaningful only when Transmissions > 0.
    std::int32_t MinRSSI = 0;
    std::int64_t RSSITotal = 0;

    std::int32_t AverageRSSI() const
    {
        return Transmissions > 0 ? static_cast<std::int32_t>(RSSITotal / Transmissions) : 0;
    }
};

// A stretch from the last line heard before it to the first line after it,
// in record seconds. A stretch shorter than a bin that falls within one bin
// of the one before is held with it, Count telling how many they are.
struct TTimelineSpan {
    std::int64_t From = 0;
    std::int64_t To = 0;
    std::int64_t Count = 1;
};

class TTimeline {
public:
    TTimeline();
    ~TTimeline();
    TTimeline(TTimeline&&) noexcept;
    TTimeline& operator=(TTimeline&&) noexcept;

    // The settings the timeline was made with.
    const TGapSettings& Settings() const;

    // Bins: BinCount() of BinSeconds() each, bin b starting at BinStart(b)
    // (record seconds); none before the first line.
    std::int64_t BinSeconds() const;
    std::size_t BinCount() const;
    std::int64_t BinStart(std::size_t bin) const;
    // The first and the last record time seen (whatever the order of the
    // lines), and the lines read.
    std::int64_t FirstTime() const;
    std::int64_t LastTime() const;
    std::int64_t Lines() const;
    // The record times of the first and the last line in file order (the
    // report's data span); -1 both before any line.
    std::int32_t FirstLineTime() const;
    std::int32_t LastLineTime() const;

    // Rows: one per sensor held, in order of first appearance in the file.
    std::size_t RowCount() const;
    std::int32_t RowSensor(std::size_t row) const;
    // The row of a sensor, or RowCount() when it has none.
    std::size_t RowOf(std::int32_t sensorID) const;
    // Sensors with a summary but no row (beyond MaxRows).
    std::size_t SensorsWithoutRow() const;
    // Every sensor heard, in order of first appearance.
    std::size_t SensorCount() const;
    std::int32_t Sensor(std::size_t index) const;
    // The row's sensor's period, inferred as the verdicts infer it
    // (InferPeriod) from the row's first intervals; 0 when unknown.
    double RowPeriod(std::size_t row) const;
    // The row's first and last transmission counted, record seconds
    // (FirstHeard > LastHeard when none).
    std::int64_t FirstHeard(std::size_t row) const;
    std::int64_t LastHeard(std::size_t row) const;

    // Bin bin of row row.
    TTimelineCell Cell(std::size_t row, std::size_t bin) const;
    // The bins of row row that start in [from, to) (record seconds), added.
    TTimelineCell Cells(std::size_t row, std::int64_t from, std::int64_t to) const;
    // All the row's bins added: its summary's Transmissions, MinRSSI, RSSITotal.
    TTimelineCell RowTotal(std::size_t row) const;
    // The first and the last bin of the row that hold a transmission
    // (BinCount() both when none does).
    std::size_t FirstHeldBin(std::size_t row) const;
    std::size_t LastHeldBin(std::size_t row) const;

    // The row's gaps as the report counts them (intervals of at least the
    // gap setting), in file order; the Counts add up to GapCount(row).
    const std::vector<TTimelineSpan>& Gaps(std::size_t row) const;
    std::int64_t GapCount(std::size_t row) const;

    // Stretches of more than the gap setting in which no line at all was
    // read (repeats and lines of sensors without a row included).
    const std::vector<TTimelineSpan>& Silences() const;

    // With KeepSummaries: every sensor's summary, as the report table's
    // loader makes it from the same file and settings; valid as long as
    // the timeline. Empty without.
    TSensorSummaryList Summaries() const;

    // Bytes held: bins, lists, the sensors' table and the summaries.
    std::size_t MemoryBytes() const;

    class TBuilder;

private:
    friend bool BuildTimeline(const std::string&, const TGapSettings&, const TTimelineOptions&,
                              TTimeline&, const TLoadProgress&, TRecordLineFeed*);
    std::unique_ptr<TBuilder> F;
};

// Builds the timeline of a record file, reading it once; a large file in
// two parts on two threads, as the loader reads (LoaderTuning()). A file that does
// not exist or cannot be read gives an empty timeline (false). A line
// whose fields cannot be read raises ERecordLineError, as the loader does;
// timeline then holds the lines before it. progress as for LoadRecordFile;
// false from it stops the build (false returned, timeline empty).
// With also, every line read is handed to it too, in file order (the file
// then read on one thread): one pass for the timeline and, say, the
// survey's reception.
bool BuildTimeline(const std::string& fileName, const TGapSettings& settings,
                   const TTimelineOptions& options, TTimeline& timeline,
                   const TLoadProgress& progress = {}, TRecordLineFeed* also = nullptr);

// A stretch is judged over at least this many periods of its sensor: in
// fewer, one report early or late would swing it.
constexpr double DeliveryPeriods = 4;

// The share of the transmissions expected of the row's sensor at period
// seconds that were heard about [from, to): the stretch widened evenly to
// at least DeliveryPeriods periods, expected only while the sensor was
// being heard (first to last transmission, half a period beyond each) and
// the receiver heard anything; from 0 to 1 (more heard than expected
// counts as all). -1 when the period is unknown (0) or nothing was
// expected there.
double TimelineDelivery(const TTimeline& timeline, std::size_t row, std::int64_t from, std::int64_t to,
                        double period);

// The widths the bins take in turn, each a multiple of the one before:
// 1, 2, 10, 30 s, 1, 2, 10, 30 min, 1, 2, 6, 12 h, 1 day, 1 week, then
// doubling. The smallest at or above seconds.
std::int64_t TimelineBinWidthAtLeast(std::int64_t seconds);

// Widths of time easy to read on a clock, from a second to a week: the
// widths of the bins shown and the steps of the time axis.
inline constexpr std::array<std::int64_t, 20> ReadableTimeSteps = {
    1,   2,    5,    10,   15,    30,    60,    120,   300,    600,
    900, 1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800, 604800};
// The width of the bins to show span seconds in at most bins of them, a
// multiple of atLeast (the timeline's BinSeconds()). When atLeast is one of
// the widths easy to read on a clock (1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10,
// 15, 30 min, 1, 2, 3, 6, 12 h, 1, 2, 7 days), one of those, then weeks
// doubled; otherwise atLeast doubled as often as needed.
std::int64_t TimelineShownBinSeconds(std::int64_t span, std::size_t bins, std::int64_t atLeast);
