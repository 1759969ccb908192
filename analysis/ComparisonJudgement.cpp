// Two surveys compared by their verdicts: each sensor's verdict before and
// after, its change in words, and the conclusion (Comparison.h).

#include "analysis/Comparison.h"

#include <algorithm>
#include <unordered_map>

namespace {

using TSensorsByID = std::unordered_map<std::int32_t, const TSurveySensor*>;

// Maps each sensor ID to a pointer into verdicts.Sensors, so the map holds only while that vector
// is left unchanged; emplace keeps the first sensor of a duplicated ID.
TSensorsByID ByID(const TSurveyVerdicts& verdicts)
{
    TSensorsByID byID;
    for (const TSurveySensor& sensor : verdicts.Sensors)
        byID.emplace(sensor.SensorID, &sensor);
    return byID;
}

// A sensor absent from this survey's verdicts leaves the side at its defaults: not Listed, not
// Judged, not failing, figures -1. An unexpected sensor heard where a list exists is Listed but
// not Judged, so it never Fails.
void SetVerdict(TComparedSide& side, const TSensorsByID& byID, std::int32_t sensorID, bool haveList)
{
    const auto found = byID.find(sensorID);
    if (found == byID.end())
        return;
    const TSurveySensor& sensor = *found->second;
    side.Listed = true;
    side.Judged = sensor.Expected || !haveList;
    side.Verdict = sensor.Verdict;
    side.Fails = side.Judged && sensor.Findings.FailsSite();
    side.RSSIPercentile = sensor.RSSIPercentile;
    side.DeliveryPercent = sensor.DeliveryPercent;
}

// Passing in both: a move larger than the tolerance either way.
TComparisonChange FiguresChange(const TComparedSide& a, const TComparedSide& b, const TVerdictSettings& criteria)
{
    bool worse = false;
    bool better = false;
    // A negative figure (the -1 of no value) keeps that figure out of the change. Example with
    // tolerance 3: p10 from -80 to -84 moves -4 < -3, so worse. Worse outranks better, so delivery
    // up 5 with RSSI down 4 still gives Worse.
    const auto judge = [&](double before, double after, double tolerance) {
        if (before < 0 || after < 0)
            return;
        worse = worse || after - before < -tolerance;
        better = better || after - before > tolerance;
    };
    judge(a.RSSIPercentile, b.RSSIPercentile, criteria.CompareRSSIPoints);
    judge(a.DeliveryPercent, b.DeliveryPercent, criteria.CompareDeliveryPoints);
    return worse ? TComparisonChange::Worse : better ? TComparisonChange::Better : TComparisonChange::Same;
}

TComparisonChange ChangeOf(const TComparisonRow& row, const TVerdictSettings& criteria)
{
    const TComparedSide& a = row.A;
    const TComparedSide& b = row.B;
    // Failing is checked before the figures, so a fixed or newly failing sensor is never told
    // better or worse.
    if (a.Judged && b.Judged) {
        if (a.Fails)
            return b.Fails ? TComparisonChange::StillFailing : TComparisonChange::Fixed;
        return b.Fails ? TComparisonChange::NewlyFailing : FiguresChange(a, b, criteria);
    }
    // Judged in one survey only: its side decides new or gone, whatever the other survey heard.
    if (b.Judged)
        return TComparisonChange::New;
    if (a.Judged)
        return TComparisonChange::Gone;
    // Outside the lists of both: a neighbour's sensor.
    if (a.Heard && b.Heard)
        return FiguresChange(a, b, criteria);
    // A row neither heard nor judged in either survey reads gone.
    return b.Heard ? TComparisonChange::New : TComparisonChange::Gone;
}

// "1 sensor", "2 sensors", "0 sensors": the singular only for exactly one.
std::string Counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

void JudgeComparison(TComparison& comparison, const TSurveyDetails& detailsA, const TSurveyDetails& detailsB,
                     const TVerdictSettings& defaults)
{
    // Both verdicts are assigned before ByID takes pointers into them below; assigning them
    // afterwards would leave those pointers dangling.
    comparison.VerdictsA = JudgeRecordFile(comparison.A.FileName, detailsA, defaults);
    comparison.VerdictsB = JudgeRecordFile(comparison.B.FileName, detailsB, defaults);
    comparison.Judged = true;
    comparison.A.Site = detailsA.Site;
    comparison.B.Site = detailsB.Site;
    const TSensorsByID a = ByID(comparison.VerdictsA);
    const TSensorsByID b = ByID(comparison.VerdictsB);

    // The expected sensors heard in neither survey get rows of their own.
    std::vector<std::int32_t> unheard;
    // IDs of sensors unheard in either survey, sorted and deduplicated so a sensor unheard in both
    // gets one row, appended in ascending order after the rows already there.
    for (const TSurveyVerdicts* verdicts : {&comparison.VerdictsA, &comparison.VerdictsB})
        for (const TSurveySensor& sensor : verdicts->Sensors)
            if (!sensor.Heard)
                unheard.push_back(sensor.SensorID);
    std::sort(unheard.begin(), unheard.end());
    unheard.erase(std::unique(unheard.begin(), unheard.end()), unheard.end());
    // An ID that already has a row, because the other survey heard it, gets no second row.
    std::unordered_map<std::int32_t, bool> hasRow;
    for (const TComparisonRow& row : comparison.Rows)
        hasRow.emplace(row.SensorID, true);
    for (const std::int32_t id : unheard) {
        if (hasRow.count(id) == 0) {
            TComparisonRow row;
            row.SensorID = id;
            comparison.Rows.push_back(std::move(row));
        }
    }

    // B's criteria give the tolerances for every row, the same ones ComparisonToleranceText
    // reports.
    const TVerdictSettings& criteria = comparison.VerdictsB.Criteria;
    for (TComparisonRow& row : comparison.Rows) {
        SetVerdict(row.A, a, row.SensorID, comparison.VerdictsA.HaveExpectedList);
        SetVerdict(row.B, b, row.SensorID, comparison.VerdictsB.HaveExpectedList);
        row.Change = ChangeOf(row, criteria);
    }
}

void JudgeComparedFiles(TComparison& comparison, const TVerdictSettings& defaults)
{
    JudgeComparison(comparison, ReadSurveyDetails(SurveyDetailsFileName(comparison.A.FileName)),
                    ReadSurveyDetails(SurveyDetailsFileName(comparison.B.FileName)), defaults);
}

std::string ComparisonConclusion(const TComparison& comparison)
{
    if (!comparison.Judged)
        return ComparisonCountsText(comparison);
    const TComparisonSummary summary = SummarizeComparison(comparison);
    // With fixed 2, newly failing 1 and still failing 1 this reads "The change fixed 2 sensors,
    // broke 1; 1 still fails; site " followed by each survey's SiteResultText joined by " -> ".
    return "The change fixed " + Counted(summary.Of(TComparisonChange::Fixed), "sensor", "sensors") + ", broke "
           + std::to_string(summary.Of(TComparisonChange::NewlyFailing)) + "; "
           + Counted(summary.Of(TComparisonChange::StillFailing), "still fails", "still fail") + "; site "
           + SiteResultText(comparison.VerdictsA.Site) + " -> " + SiteResultText(comparison.VerdictsB.Site) + ".";
}

std::string ComparisonToleranceText(const TComparison& comparison)
{
    // B's criteria, matching the tolerances ChangeOf used for every row.
    const TVerdictSettings& c = comparison.VerdictsB.Criteria;
    return "Better or worse: a sensor passing in both surveys whose RSSI p" + std::to_string(c.WeakPercentile)
           + " moved by more than " + std::to_string(c.CompareRSSIPoints) + " or whose delivery moved by more than "
           + std::to_string(c.CompareDeliveryPoints) + " percentage points; a smaller move is the same.";
}
