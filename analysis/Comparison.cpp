/*
 * Compares two surveys sensor by sensor: the sensor summaries of both files become one row per
 * sensor, holding side A and side B figures and a change verdict. CompareRecordFiles loads both
 * files, on two threads when at least two processors are usable, and passes the summaries to the
 * Compare template that both CompareSummaries overloads share. Rows keep their order of first
 * appearance: A's sensors, then sensors heard only in B. SortedComparisonRows returns pointers
 * into comparison.Rows, so the comparison must outlive them. The remaining functions turn rows
 * into grid cells and build the count and span texts.
 */
#include "analysis/Comparison.h"

#include "analysis/RecordLoading.h"
#include "records/Coverage.h"
#include "support/SystemLimits.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>
#include <unordered_map>

namespace {

constexpr std::int64_t SecondsPerHour = 3600;

// Compare calls this only for summaries with Transmissions above zero, so the average never
// divides by zero.
TComparedSide SideOf(const TSensorSummaryRecord& s, const TSurveySpan& span)
{
    TComparedSide side;
    side.Heard = true;
    side.Transmissions = s.Transmissions;
    side.HasRate = TransmissionRateTenths(s.Transmissions, span.Seconds(), side.RateTenths);
    side.RSSIAverage = s.RSSITotal / s.Transmissions;
    side.MinRSSI = s.MinRSSI;
    side.GapCount = s.GapCount;
    side.MaxInterval = s.MaxInterval;
    return side;
}

// -1 when b is worse than a in this figure, 1 when better, 0 when the same.
template <class T>
int Direction(T a, T b, bool moreIsBetter)
{
    if (a == b)
        return 0;
    // Example: GapCount 3 in A and 5 in B, with moreIsBetter false: b > a is true, which differs
    // from false, so the result is -1, worse.
    return (b > a) == moreIsBetter ? 1 : -1;
}

TComparisonChange Verdict(const TComparedSide& a, const TComparedSide& b)
{
    // The rate counts only when both sides have a positive span; MinRSSI and MaxInterval are shown
    // but take no part in the verdict.
    int directions[3] = {
        a.HasRate && b.HasRate ? Direction(a.RateTenths, b.RateTenths, true) : 0,
        Direction(a.RSSIAverage, b.RSSIAverage, true),
        Direction(a.GapCount, b.GapCount, false),
    };
    // A single worse figure makes the whole row Worse even when others improved; Better needs at
    // least one improvement and no worsening.
    if (std::find(std::begin(directions), std::end(directions), -1) != std::end(directions))
        return TComparisonChange::Worse;
    if (std::find(std::begin(directions), std::end(directions), 1) != std::end(directions))
        return TComparisonChange::Better;
    return TComparisonChange::Same;
}

template <class TListA, class TListB>
TComparison Compare(const TComparedSurvey& a, const TListA& summariesA, const TComparedSurvey& b,
                    const TListB& summariesB, const TGapSettings& settings)
{
    TComparison comparison;
    comparison.A = a;
    comparison.B = b;
    comparison.Settings = settings;

    // Sensor id to row index, so that B's summaries find A's row without searching the list.
    std::unordered_map<std::int32_t, std::size_t> rowOf;
    for (const TSensorSummaryRecord& s : summariesA) {
        // A summary without transmissions counts as not heard and gives no row.
        if (s.Transmissions <= 0)
            continue;
        TComparisonRow row;
        row.SensorID = s.SensorID;
        row.A = SideOf(s, a.Span);
        row.SerialNumber = s.SerialNumber;
        // Every A row starts as Gone and is overwritten below when B also heard the sensor.
        row.Change = TComparisonChange::Gone;
        rowOf.emplace(s.SensorID, comparison.Rows.size());
        comparison.Rows.push_back(std::move(row));
    }
    for (const TSensorSummaryRecord& s : summariesB) {
        if (s.Transmissions <= 0)
            continue;
        const auto found = rowOf.find(s.SensorID);
        if (found == rowOf.end()) {
            TComparisonRow row;
            row.SensorID = s.SensorID;
            row.B = SideOf(s, b.Span);
            row.SerialNumber = s.SerialNumber;
            row.Change = TComparisonChange::New;
            comparison.Rows.push_back(std::move(row));
            continue;
        }
        TComparisonRow& row = comparison.Rows[found->second];
        row.B = SideOf(s, b.Span);
        // B's serial number replaces A's only when B has one.
        if (!s.SerialNumber.empty())
            row.SerialNumber = s.SerialNumber;
        row.Change = Verdict(row.A, row.B);
    }
    return comparison;
}

TSurveySpan SpanOf(const TRecordLoader& loader)
{
    // First and last record times plus the count of lines read; SurveySpanText uses that count to
    // recognise an empty file.
    return TSurveySpan{loader.FirstRecordTime(), loader.LastRecordTime(), loader.LinesRead()};
}

// The sort key of a cell; HasValue false ranks below every value.
struct TCompareKey {
    bool HasValue = true;
    std::int64_t Value = 0;

    friend bool operator<(const TCompareKey& x, const TCompareKey& y)
    {
        // A missing value sorts before every value, and two missing values compare equal, so
        // stable_sort keeps their stored order.
        if (x.HasValue != y.HasValue)
            return !x.HasValue;
        return x.HasValue && x.Value < y.Value;
    }
};

TCompareKey Key(bool has, std::int64_t value)
{
    return has ? TCompareKey{true, value} : TCompareKey{false, 0};
}

TCompareKey SortKey(const TComparisonRow& row, int column)
{
    const TComparedSide& a = row.A;
    const TComparedSide& b = row.B;
    switch (column) {
    case 0:
        return {true, row.SensorID};
    case 1:
        return Key(a.Heard, a.Transmissions);
    case 2:
        return Key(b.Heard, b.Transmissions);
    case 3:
        return Key(a.Heard && a.HasRate, a.RateTenths);
    case 4:
        return Key(b.Heard && b.HasRate, b.RateTenths);
    case 5:
        return Key(a.Heard, a.RSSIAverage);
    case 6:
        return Key(b.Heard, b.RSSIAverage);
    case 7:
        // The RSSI average change, B minus A, which has a value only when both sides heard the
        // sensor.
        return Key(a.Heard && b.Heard, b.RSSIAverage - a.RSSIAverage);
    case 8:
        return Key(a.Heard, a.MinRSSI);
    case 9:
        return Key(b.Heard, b.MinRSSI);
    case 10:
        return Key(a.Heard, a.GapCount);
    case 11:
        return Key(b.Heard, b.GapCount);
    case 12:
        return Key(a.Heard, a.MaxInterval);
    case 13:
        return Key(b.Heard, b.MaxInterval);
    // Verdict columns rank by VerdictSeverity rather than by their text.
    case ComparisonVerdictAColumn:
        return Key(a.Listed, VerdictSeverity(a.Verdict));
    case ComparisonVerdictBColumn:
        return Key(b.Listed, VerdictSeverity(b.Verdict));
    // The change column sorts by the numeric order of the enum.
    default:
        return {true, static_cast<std::int64_t>(row.Change)};
    }
}

} // namespace

std::string_view ComparisonChangeText(TComparisonChange change)
{
    switch (change) {
    case TComparisonChange::Gone: return "gone";
    case TComparisonChange::NewlyFailing: return "newly failing";
    case TComparisonChange::StillFailing: return "still failing";
    case TComparisonChange::Worse: return "worse";
    case TComparisonChange::Better: return "better";
    case TComparisonChange::Fixed: return "fixed";
    case TComparisonChange::New: return "new";
    // Same falls through to the return after the switch, which also answers any value not listed.
    case TComparisonChange::Same: break;
    }
    return "same";
}

bool TransmissionRateTenths(std::int32_t transmissions, std::int64_t spanSeconds,
                            std::int64_t& tenths)
{
    // Without a positive span there is no rate; the grid then shows N/A.
    if (spanSeconds <= 0)
        return false;
    // Twice the tenths, plus one, halved: rounded half up in whole numbers.
    const std::int64_t doubled = std::int64_t{transmissions} * SecondsPerHour * 10 * 2 / spanSeconds;
    tenths = (doubled + 1) / 2;
    return true;
}

std::string RateTenthsText(std::int64_t tenths)
{
    // Example: 125 tenths give "12.5".
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

TComparison CompareSummaries(const TComparedSurvey& a, const TSensorSummaryList& summariesA,
                             const TComparedSurvey& b, const TSensorSummaryList& summariesB,
                             const TGapSettings& settings)
{
    return Compare(a, summariesA, b, summariesB, settings);
}

TComparison CompareSummaries(const TComparedSurvey& a,
                             const std::vector<TSensorSummaryRecord>& summariesA,
                             const TComparedSurvey& b,
                             const std::vector<TSensorSummaryRecord>& summariesB,
                             const TGapSettings& settings)
{
    return Compare(a, summariesA, b, summariesB, settings);
}

TComparison CompareRecordFiles(const std::string& fileA, const std::string& fileB,
                               const TGapSettings& settings)
{
    const unsigned processors = UsableProcessorCount();
    // Both files load at once only with two or more usable processors; otherwise B loads on this
    // thread after A.
    const bool together = processors >= 2;
    // Two loads at once share the processors; each splits its own file
    // only when there are processors to spare.
    TLoaderTuning tuning = LoaderTuning();
    // A tuning that already sets Threads is kept; otherwise each of the two concurrent loads gets
    // 2 threads on four or more processors, else 1.
    if (together && tuning.Threads == 0)
        tuning.Threads = processors >= 4 ? 2 : 1;

    TRecordLoader loaderA;
    TRecordLoader loaderB;
    loaderA.SetTuning(tuning);
    loaderB.SetTuning(tuning);
    std::optional<EComparedFileError> errorA;
    std::optional<EComparedFileError> errorB;
    std::exception_ptr otherB;
    // Catches everything because an exception leaving a thread's function calls std::terminate;
    // line errors are kept with side 1 and fileB, anything else as an exception_ptr.
    const auto loadB = [&] {
        try {
            loaderB.Load(fileB, settings);
        } catch (const ERecordLineError& error) {
            errorB.emplace(error, 1, fileB);
        } catch (...) {
            otherB = std::current_exception();
        }
    };

    std::thread second;
    if (together)
        second = std::thread(loadB);
    try {
        loaderA.Load(fileA, settings);
    } catch (const ERecordLineError& error) {
        errorA.emplace(error, 0, fileA);
    } catch (...) {
        // Joined before rethrowing, because destroying a joinable std::thread calls
        // std::terminate.
        if (second.joinable())
            second.join();
        throw;
    }
    // Without a second thread, B loads now, after A.
    if (second.joinable())
        second.join();
    else
        loadB();

    // Errors are raised in a fixed order: A's line error, then B's other error, then B's line
    // error, so A is reported first when both files fail.
    if (errorA)
        throw *errorA;
    if (otherB)
        std::rethrow_exception(otherB);
    if (errorB)
        throw *errorB;
    return CompareSummaries(TComparedSurvey{fileA, SpanOf(loaderA)}, loaderA.Summaries(),
                            TComparedSurvey{fileB, SpanOf(loaderB)}, loaderB.Summaries(), settings);
}

TComparisonSummary SummarizeComparison(const TComparison& comparison)
{
    TComparisonSummary summary;
    // Changes is indexed by the enum value, one counter for each kind of change.
    for (const TComparisonRow& row : comparison.Rows) {
        summary.InA += row.A.Heard ? 1 : 0;
        summary.InB += row.B.Heard ? 1 : 0;
        summary.InBoth += row.A.Heard && row.B.Heard ? 1 : 0;
        ++summary.Changes[static_cast<std::size_t>(row.Change)];
    }
    return summary;
}

TGridColumnDefinitions ComparisonColumnDefinitions()
{
    TGridColumnDefinitions list;
    // Column order here must match SortKey's column numbers and the cell order of
    // ComparisonRowCells.
    AddColumnDefinition(list, 40, "Id");
    AddColumnDefinition(list, 50, "Tx A");
    AddColumnDefinition(list, 50, "Tx B");
    AddColumnDefinition(list, 60, "Tx/h A");
    AddColumnDefinition(list, 60, "Tx/h B");
    AddColumnDefinition(list, 70, "RSSI Av A");
    AddColumnDefinition(list, 70, "RSSI Av B");
    AddColumnDefinition(list, 80, "RSSI Av +/-");
    AddColumnDefinition(list, 70, "RSSI Min A");
    AddColumnDefinition(list, 70, "RSSI Min B");
    AddColumnDefinition(list, 60, "Gaps A");
    AddColumnDefinition(list, 60, "Gaps B");
    AddColumnDefinition(list, 80, "TXint Max A");
    AddColumnDefinition(list, 80, "TXint Max B");
    AddColumnDefinition(list, 100, "Serial Number");
    // "Unexpected" and "still failing" printed whole beside each other.
    AddColumnDefinition(list, 110, "verdict A");
    AddColumnDefinition(list, 110, "verdict B");
    AddColumnDefinition(list, 90, "Change");
    return list;
}

bool ComparisonColumnSorts(int column)
{
    // Within range, only the serial number column does not sort.
    return column >= 0 && column < ComparisonColumnCount && column != ComparisonSerialColumn;
}

std::vector<const TComparisonRow*> SortedComparisonRows(const TComparison& comparison, int column,
                                                        bool ascending)
{
    const bool sorted = ComparisonColumnSorts(column);
    std::vector<std::pair<TCompareKey, const TComparisonRow*>> keyed;
    keyed.reserve(comparison.Rows.size());
    for (const TComparisonRow& row : comparison.Rows)
        keyed.emplace_back(sorted ? SortKey(row, column) : TCompareKey{}, &row);
    if (sorted) {
        std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& x, const auto& y) {
            return ascending ? x.first < y.first : y.first < x.first;
        });
    }
    std::vector<const TComparisonRow*> rows;
    rows.reserve(keyed.size());
    for (const auto& entry : keyed)
        rows.push_back(entry.second);
    return rows;
}

std::array<std::string, ComparisonColumnCount> ComparisonRowCells(const TComparisonRow& row)
{
    // Figures for a side that did not hear the sensor stay blank rather than showing as zero.
    const auto number = [](bool heard, std::int64_t value) {
        return heard ? std::to_string(value) : std::string();
    };
    const auto rate = [](const TComparedSide& side) -> std::string {
        if (!side.Heard)
            return {};
        // Heard, but without a positive span, shows N/A.
        return side.HasRate ? RateTenthsText(side.RateTenths) : "N/A";
    };
    const auto verdict = [](const TComparedSide& side) {
        return side.Listed ? std::string(VerdictText(side.Verdict)) : std::string();
    };
    const TComparedSide& a = row.A;
    const TComparedSide& b = row.B;
    return {
        std::to_string(row.SensorID),
        number(a.Heard, a.Transmissions),
        number(b.Heard, b.Transmissions),
        rate(a),
        rate(b),
        number(a.Heard, a.RSSIAverage),
        number(b.Heard, b.RSSIAverage),
        number(a.Heard && b.Heard, b.RSSIAverage - a.RSSIAverage),
        number(a.Heard, a.MinRSSI),
        number(b.Heard, b.MinRSSI),
        number(a.Heard, a.GapCount),
        number(b.Heard, b.GapCount),
        number(a.Heard, a.MaxInterval),
        number(b.Heard, b.MaxInterval),
        row.SerialNumber,
        verdict(a),
        verdict(b),
        std::string(ComparisonChangeText(row.Change)),
    };
}

std::string SurveySpanText(const TSurveySpan& span, std::string_view timeFormat,
                           const TFormatSettings& settings)
{
    // No lines read means First and Last carry no time to show.
    if (span.Lines == 0)
        return "No records in this file";
    return RecordTimeToText(timeFormat, span.First, settings) + " to "
           + RecordTimeToText(timeFormat, span.Last, settings);
}

std::string SurveyShortTitle(const TComparedSurvey& survey, std::string_view timeFormat,
                             const TFormatSettings& settings)
{
    // The site and its comma appear only when a site is set.
    return (survey.Site.empty() ? std::string() : survey.Site + ", ") + NameOf(survey.FileName) + "  "
           + SurveySpanText(survey.Span, timeFormat, settings);
}

std::string SurveyTitle(const TComparedSurvey& survey, std::string_view timeFormat,
                        const TFormatSettings& settings)
{
    return survey.FileName + "  " + SurveySpanText(survey.Span, timeFormat, settings);
}

std::string ComparisonCountsText(const TComparison& comparison)
{
    const TComparisonSummary s = SummarizeComparison(comparison);
    std::string text = "In A " + std::to_string(s.InA) + ", in B " + std::to_string(s.InB) + ", in both "
                       + std::to_string(s.InBoth) + ";";
    // Best news first, as a reader looks for it.
    constexpr TComparisonChange order[] = {TComparisonChange::Fixed,  TComparisonChange::NewlyFailing,
                                           TComparisonChange::StillFailing, TComparisonChange::Better,
                                           TComparisonChange::Worse,  TComparisonChange::Same,
                                           TComparisonChange::New,    TComparisonChange::Gone};
    bool first = true;
    for (const TComparisonChange change : order) {
        // Zero counts are skipped except Same, which is always listed. Example: A 3, B 4, both 2
        // gives "In A 3, in B 4, in both 2; better 1, same 1, new 2, gone 1."
        if (s.Of(change) == 0 && change != TComparisonChange::Same)
            continue;
        text += (first ? " " : ", ") + std::string(ComparisonChangeText(change)) + " " + std::to_string(s.Of(change));
        first = false;
    }
    return text + ".";
}

std::string ComparisonSummaryText(const TComparison& comparison, std::string_view timeFormat,
                                  const TFormatSettings& settings)
{
    return ComparisonCountsText(comparison) + " A spans "
           + SurveySpanText(comparison.A.Span, timeFormat, settings) + "; B spans "
           + SurveySpanText(comparison.B.Span, timeFormat, settings) + ".";
}
