#pragma once

// Two surveys of the same site side by side: "before" (A) and "after" (B),
// one row per sensor heard in either, so that a technician who moved the
// receiver or added a repeater sees sensor by sensor whether it helped.
//
// Surveys last different times, so transmissions are also compared as a
// rate: transmissions an hour over each file's own data span (its last
// line's time minus its first line's, in file order). A span of zero
// length (one line, or every line at the same second) or a negative one
// (a clock set back) has no rate: the cell reads "N/A" and the rate takes
// no part in the verdict.
//
// The verdict of a sensor heard in both: each of three figures of B is
// set against A's:
//   - transmissions an hour (to the tenth shown): fewer is worse;
//   - RSSI average (truncated, as the report shows it): lower is worse;
//   - gaps: more is worse.
// Any figure worse gives "worse", even when another got better: a
// survey is read for the links that need attention. Otherwise any figure
// better gives "better"; otherwise "same". Heard only in A: "lost"; only
// in B: "new".

#include "analysis/GapSettings.h"
#include "analysis/ReportTable.h"
#include "analysis/SensorSummaries.h"
#include "support/DateTimeUtils.h"
#include "support/KestrixBasicLibrary.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The data span of one loaded survey.
struct TSurveySpan {
    std::int32_t First = -1;
    std::int32_t Last = -1;
    // Lines whose time entered the span; 0: the file has no line.
    std::int64_t Lines = 0;

    // Last - First, or 0 without lines.
    std::int64_t Seconds() const { return Lines > 0 ? std::int64_t{Last} - First : 0; }
};

// One survey's figures of one sensor.
struct TComparedSide {
    // The sensor has a row in this survey's report (a counted transmission).
    bool Heard = false;
    std::int32_t Transmissions = 0;
    // Transmissions an hour in tenths, rounded half up; HasRate false when
    // the span has no length.
    bool HasRate = false;
    std::int64_t RateTenths = 0;
    std::int64_t RSSIAverage = 0;
    std::int32_t MinRSSI = 0;
    std::int32_t GapCount = 0;
    std::int32_t MaxInterval = 0;
};

// From worst to best, which is also the order of the change column's sort.
enum class TComparisonChange { Lost, Worse, Same, Better, New };

// "lost", "worse", "same", "better", "new".
std::string_view ComparisonChangeText(TComparisonChange change);

struct TComparisonRow {
    std::int32_t SensorID = 0;
    TComparedSide A;
    TComparedSide B;
    // B's serial number, or A's when B has none.
    std::string SerialNumber;
    TComparisonChange Change = TComparisonChange::Same;
};

struct TComparedSurvey {
    std::string FileName;
    TSurveySpan Span;
};

struct TComparisonSummary {
    std::size_t InA = 0;
    std::size_t InB = 0;
    std::size_t InBoth = 0;
    std::size_t Lost = 0;
    std::size_t New = 0;
    std::size_t Better = 0;
    std::size_t Worse = 0;
    std::size_t Same = 0;
};

struct TComparison {
    TComparedSurvey A;
    TComparedSurvey B;
    TGapSettings Settings;
    // The sensors of A in the order they first appeared, then those heard
    // only in B in theirs.
    std::vector<TComparisonRow> Rows;
};

// Transmissions an hour in tenths over a span, rounded half up; false when
// the span has no length.
bool TransmissionRateTenths(std::int32_t transmissions, std::int64_t spanSeconds,
                            std::int64_t& tenths);
// "12.3" for 123.
std::string RateTenthsText(std::int64_t tenths);

// The comparison of two loaded surveys (the summaries as the loader holds
// them). Sensors without a counted transmission count as not heard.
TComparison CompareSummaries(const TComparedSurvey& a, const TSensorSummaryList& summariesA,
                             const TComparedSurvey& b, const TSensorSummaryList& summariesB,
                             const TGapSettings& settings);
// The same over plain lists, for tests and callers that hold copies.
TComparison CompareSummaries(const TComparedSurvey& a,
                             const std::vector<TSensorSummaryRecord>& summariesA,
                             const TComparedSurvey& b,
                             const std::vector<TSensorSummaryRecord>& summariesB,
                             const TGapSettings& settings);

// A line of a compared record file could not be read: which survey (0 for
// A, 1 for B), its file and line, and the number parser's message.
class EComparedFileError : public ERecordLineError {
public:
    EComparedFileError(const ERecordLineError& error, int side, std::string fileName)
        : ERecordLineError(error), FSide(side), FFileName(std::move(fileName))
    {
    }
    int Side() const { return FSide; }
    const std::string& FileName() const { return FFileName; }

private:
    int FSide;
    std::string FFileName;
};

// Loads both record files with settings, each in a loader of its own, at
// the same time when there is more than one processor, and compares them.
// A file that does not exist or cannot be read gives no lines, as the
// report's load does (callers check first and tell the user). Raises
// EComparedFileError for a line that stops either load (A's is told
// when both stop).
TComparison CompareRecordFiles(const std::string& fileA, const std::string& fileB,
                               const TGapSettings& settings);

TComparisonSummary SummarizeComparison(const TComparison& comparison);

// ------------------------------------------------------------ table ----

constexpr int ComparisonColumnCount = 16;
constexpr int ComparisonSerialColumn = 14;
constexpr int ComparisonChangeColumn = 15;

// Titles and screen widths. The titles are short, so that the sixteen
// columns fit a printed page across: "Id", "Tx A", "Tx B" (transmissions),
// "Tx/h A", "Tx/h B" (transmissions an hour), "RSSI Av A", "RSSI Av B",
// "RSSI Av +/-" (B's average less A's), "RSSI Min A", "RSSI Min B",
// "Gaps A", "Gaps B", "TXint Max A", "TXint Max B", "Serial Number",
// "Change".
TGridColumnDefinitions ComparisonColumnDefinitions();

// Every column but the serial number sorts (as in the report). An empty
// cell (the survey that did not hear the sensor) and "N/A" rank below
// every value: first when ascending, last when descending. The change
// column sorts lost, worse, same, better, new. Equal keys keep the rows'
// order; a column that does not sort leaves it.
bool ComparisonColumnSorts(int column);
std::vector<const TComparisonRow*> SortedComparisonRows(const TComparison& comparison, int column,
                                                        bool ascending);

// The cells of a row in column order: plain decimal numbers, rates with
// one decimal, "N/A" for a rate without a span, the RSSI change as B - A,
// empty cells for the survey that did not hear the sensor (and for the
// change then), the change's text.
std::array<std::string, ComparisonColumnCount> ComparisonRowCells(const TComparisonRow& row);

// "<first> to <last>" in timeFormat, or "No records in this file".
std::string SurveySpanText(const TSurveySpan& span, std::string_view timeFormat,
                           const TFormatSettings& settings);
// "<file>  <span>", as the printed report's title line names its file.
std::string SurveyTitle(const TComparedSurvey& survey, std::string_view timeFormat,
                        const TFormatSettings& settings);

// "In A 12, in B 13, in both 11, lost 1, new 2, better 5, worse 3, same 3."
std::string ComparisonCountsText(const TComparison& comparison);
// The counts, then " A spans <span>; B spans <span>.": the window's
// summary line.
std::string ComparisonSummaryText(const TComparison& comparison, std::string_view timeFormat,
                                  const TFormatSettings& settings);
