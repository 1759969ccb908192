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
// Each survey is judged as the survey report judges it (Verdicts.h), by
// the details and criteria beside its record file, and each sensor's
// change is told in words (JudgeComparison):
//   "fixed"          failing before (a finding that fails the site), passing after;
//   "newly failing"  passing before, failing after;
//   "still failing"  failing in both, and an expected sensor never heard
//                    in either;
//   "better", "worse", "same"  passing in both: "worse" when its RSSI
//                    percentile fell by more than B's CompareRSSIPoints or
//                    its delivery by more than CompareDeliveryPoints,
//                    "better" when one rose by more and neither fell so,
//                    else "same";
//   "new", "gone"    a sensor the surveys do not both judge (outside an
//                    expected list, or heard in one survey only without
//                    lists): judged in B only or heard in B only is
//                    "new", else "gone".
// Without the judgement (CompareSummaries alone) a sensor heard in both
// is "worse" when any of Tx/h, RSSI average and gaps got worse, "better"
// when one got better, else "same"; heard only in A "gone", only in B
// "new".

#include "analysis/GapSettings.h"
#include "analysis/ReportTable.h"
#include "analysis/SensorSummaries.h"
#include "analysis/SurveyDetails.h"
#include "analysis/VerdictSettings.h"
#include "analysis/Verdicts.h"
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
    // Judged in this survey (expected, or heard without a list); Listed:
    // it has a verdict at all (an unexpected sensor heard has
    // "Unexpected"). Its verdict and the figures the change is told by.
    bool Judged = false;
    bool Listed = false;
    TVerdict Verdict = TVerdict::Good;
    bool Fails = false;
    std::int32_t RSSIPercentile = -1;
    double DeliveryPercent = -1;
};

// From worst to best, which is also the order of the change column's sort.
enum class TComparisonChange { Gone, NewlyFailing, StillFailing, Worse, Same, Better, Fixed, New };
constexpr int ComparisonChangeCount = 8;

// "gone", "newly failing", "still failing", "worse", "same", "better",
// "fixed", "new".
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
    // The site its details name (after JudgeComparison); empty when none.
    std::string Site = {};
};

struct TComparisonSummary {
    std::size_t InA = 0;
    std::size_t InB = 0;
    std::size_t InBoth = 0;
    // Rows of each change, by TComparisonChange.
    std::array<std::size_t, ComparisonChangeCount> Changes{};
    std::size_t Of(TComparisonChange change) const { return Changes[static_cast<std::size_t>(change)]; }
};

struct TComparison {
    TComparedSurvey A;
    TComparedSurvey B;
    TGapSettings Settings;
    // The sensors of A in the order they first appeared, then those heard
    // only in B in theirs; after JudgeComparison, then the expected
    // sensors heard in neither, ascending.
    std::vector<TComparisonRow> Rows;
    // After JudgeComparison: both surveys' verdicts (B's criteria hold the
    // tolerances the changes were told by).
    bool Judged = false;
    TSurveyVerdicts VerdictsA;
    TSurveyVerdicts VerdictsB;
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

// Judges both surveys (JudgeRecordFile, each by its details, their
// criteria or defaults) and sets every row's verdicts and change words as
// told above; adds rows for expected sensors heard in neither. A line
// that stops a file's reading leaves the lines before it judged.
void JudgeComparison(TComparison& comparison, const TSurveyDetails& detailsA, const TSurveyDetails& detailsB,
                     const TVerdictSettings& defaults);
// The same with the details beside each record file (none when there are
// none).
void JudgeComparedFiles(TComparison& comparison, const TVerdictSettings& defaults);

// One line first: "The change fixed 2 sensors and broke 1; 1 still fails;
// site FAIL -> PASS." (without the judgement: the counts).
std::string ComparisonConclusion(const TComparison& comparison);
// How better and worse were told from the same: "Better or worse: a
// passing sensor's RSSI p10 moved by more than 3 or its delivery by more
// than 2 percentage points; less is the same."
std::string ComparisonToleranceText(const TComparison& comparison);

TComparisonSummary SummarizeComparison(const TComparison& comparison);

// ------------------------------------------------------------ table ----

constexpr int ComparisonColumnCount = 18;
constexpr int ComparisonSerialColumn = 14;
constexpr int ComparisonVerdictAColumn = 15;
constexpr int ComparisonVerdictBColumn = 16;
constexpr int ComparisonChangeColumn = 17;

// Titles and screen widths. The titles are short, so that the sixteen
// columns fit a printed page across: "Id", "Tx A", "Tx B" (transmissions),
// "Tx/h A", "Tx/h B" (transmissions an hour), "RSSI Av A", "RSSI Av B",
// "RSSI Av +/-" (B's average less A's), "RSSI Min A", "RSSI Min B",
// "Gaps A", "Gaps B", "TXint Max A", "TXint Max B", "Serial Number",
// "verdict A", "verdict B", "Change".
TGridColumnDefinitions ComparisonColumnDefinitions();

// Every column but the serial number sorts (as in the report). An empty
// cell (the survey that did not hear the sensor) and "N/A" rank below
// every value: first when ascending, last when descending. The verdict
// columns sort by severity (no verdict lowest); the change column from
// worst to best (TComparisonChange). Equal keys keep the rows' order; a
// column that does not sort leaves it.
bool ComparisonColumnSorts(int column);
std::vector<const TComparisonRow*> SortedComparisonRows(const TComparison& comparison, int column,
                                                        bool ascending);

// The cells of a row in column order: plain decimal numbers, rates with
// one decimal, "N/A" for a rate without a span, the RSSI change as B - A,
// empty cells for the survey that did not hear the sensor (and for the
// change then), the verdicts' texts (empty where the survey gives none),
// the change's text.
std::array<std::string, ComparisonColumnCount> ComparisonRowCells(const TComparisonRow& row);

// "<first> to <last>" in timeFormat, or "No records in this file".
std::string SurveySpanText(const TSurveySpan& span, std::string_view timeFormat,
                           const TFormatSettings& settings);
// "<site>, <file name>  <span>" (the file's name without its folder; no
// site when the details give none): how a printed comparison names it.
std::string SurveyShortTitle(const TComparedSurvey& survey, std::string_view timeFormat,
                             const TFormatSettings& settings);
// "<file>  <span>", as the printed report's title line names its file.
std::string SurveyTitle(const TComparedSurvey& survey, std::string_view timeFormat,
                        const TFormatSettings& settings);

// "In A 12, in B 13, in both 11; fixed 2, newly failing 1, still failing
// 1, better 5, worse 3, same 3, new 2, gone 1." (changes of no row left out)
std::string ComparisonCountsText(const TComparison& comparison);
// The counts, then " A spans <span>; B spans <span>.": the window's
// summary line.
std::string ComparisonSummaryText(const TComparison& comparison, std::string_view timeFormat,
                                  const TFormatSettings& settings);
