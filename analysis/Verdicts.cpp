#include "analysis/Verdicts.h"

#include "analysis/FollowSettings.h"
#include "records/Coverage.h"

#include <algorithm>
#include <limits>

const char* VerdictText(TVerdict verdict)
{
    switch (verdict) {
    case TVerdict::NotHeard: return "Not heard";
    case TVerdict::Lost: return "Lost";
    case TVerdict::Gaps: return "Gaps";
    case TVerdict::Weak: return "Weak";
    case TVerdict::Good: return "Good";
    case TVerdict::Unexpected: return "Unexpected";
    }
    return "";
}

int VerdictSeverity(TVerdict verdict)
{
    return VerdictCount - 1 - static_cast<int>(verdict);
}

bool NeedsAttention(TVerdict verdict)
{
    return verdict == TVerdict::NotHeard || verdict == TVerdict::Lost || verdict == TVerdict::Gaps
           || verdict == TVerdict::Weak;
}

TVerdict HeardSensorVerdict(const TSensorSummaryRecord& summary, std::int32_t dataEnd,
                            const TVerdictRules& rules)
{
    // A lost sensor is what a followed file shows as quiet, seen from the
    // end of the data rather than from the clock.
    if (SensorIsQuiet(summary, dataEnd, rules.GapSeconds))
        return TVerdict::Lost;
    if (summary.GapCount > rules.Thresholds.GapsAllowed)
        return TVerdict::Gaps;
    // The average the table shows, truncated.
    if (summary.Transmissions > 0
        && summary.RSSITotal / summary.Transmissions < rules.Thresholds.WeakRSSI)
        return TVerdict::Weak;
    return TVerdict::Good;
}

TSurveyVerdicts JudgeSurvey(const std::vector<const TSensorSummaryRecord*>& heard,
                            const std::vector<std::int32_t>& expectedIDs, std::int32_t dataEnd,
                            const TVerdictRules& rules)
{
    TSurveyVerdicts result;
    result.HaveExpectedList = !expectedIDs.empty();
    TVerdictCounts& counts = result.Counts;
    counts.Expected = static_cast<int>(expectedIDs.size());
    std::vector<std::int32_t> heardIDs;
    heardIDs.reserve(heard.size());
    result.Sensors.reserve(heard.size() + expectedIDs.size());
    for (const TSensorSummaryRecord* summary : heard) {
        if (summary == nullptr || summary->Transmissions <= 0)
            continue;
        TSurveySensor sensor;
        sensor.SensorID = summary->SensorID;
        sensor.Summary = summary;
        if (result.HaveExpectedList
            && !std::binary_search(expectedIDs.begin(), expectedIDs.end(), summary->SensorID))
            sensor.Verdict = TVerdict::Unexpected;
        else
            sensor.Verdict = HeardSensorVerdict(*summary, dataEnd, rules);
        result.Sensors.push_back(sensor);
        heardIDs.push_back(summary->SensorID);
    }
    std::sort(heardIDs.begin(), heardIDs.end());
    for (const std::int32_t id : expectedIDs) {
        if (!std::binary_search(heardIDs.begin(), heardIDs.end(), id))
            result.Sensors.push_back({id, nullptr, TVerdict::NotHeard});
    }
    for (const TSurveySensor& sensor : result.Sensors) {
        switch (sensor.Verdict) {
        case TVerdict::NotHeard: ++counts.NotHeard; break;
        case TVerdict::Lost: ++counts.Lost; break;
        case TVerdict::Gaps: ++counts.Gaps; break;
        case TVerdict::Weak: ++counts.Weak; break;
        case TVerdict::Good: ++counts.Good; break;
        case TVerdict::Unexpected: ++counts.Unexpected; break;
        }
        if (sensor.Summary != nullptr)
            ++counts.Heard;
    }
    return result;
}

std::string VerdictSummaryLine(const TVerdictCounts& counts, bool haveExpectedList)
{
    std::string line = haveExpectedList ? "Sensors expected " + std::to_string(counts.Expected)
                                        : std::string("Sensors expected: no list");
    line += ", heard " + std::to_string(counts.Heard);
    if (haveExpectedList)
        line += ", not heard " + std::to_string(counts.NotHeard);
    line += ", lost " + std::to_string(counts.Lost);
    line += ", with gaps " + std::to_string(counts.Gaps);
    line += ", weak " + std::to_string(counts.Weak);
    line += ", good " + std::to_string(counts.Good);
    if (haveExpectedList)
        line += ", unexpected " + std::to_string(counts.Unexpected);
    return line;
}

std::vector<std::string> VerdictRuleTexts(const TVerdictRules& rules)
{
    const std::string gap = std::to_string(rules.GapSeconds) + " s";
    const std::int32_t allowed = rules.Thresholds.GapsAllowed;
    const std::string gapCount = allowed == 0 ? std::string("one or more gaps")
                                              : "more than " + std::to_string(allowed) + " gaps";
    return {
        std::string(VerdictText(TVerdict::NotHeard)) + ": expected, but no transmission heard",
        std::string(VerdictText(TVerdict::Lost)) + ": not heard for more than " + gap
            + " before the end of the data",
        std::string(VerdictText(TVerdict::Gaps)) + ": " + gapCount + " (" + gap
            + " or more between two transmissions)",
        std::string(VerdictText(TVerdict::Weak)) + ": RSSI average below "
            + std::to_string(rules.Thresholds.WeakRSSI),
        std::string(VerdictText(TVerdict::Good)) + ": none of these",
        std::string(VerdictText(TVerdict::Unexpected))
            + ": heard, but not in the list of expected sensors",
    };
}

std::vector<TSurveySensor> SensorsNeedingAttention(const TSurveyVerdicts& verdicts)
{
    std::vector<TSurveySensor> attention;
    for (const TSurveySensor& sensor : verdicts.Sensors) {
        if (NeedsAttention(sensor.Verdict))
            attention.push_back(sensor);
    }
    return SortedSurveySensors(attention, TSurveyColumn::Verdict, false);
}

std::string LastHeardText(const TSurveySensor& sensor, std::string_view timeFormat)
{
    if (sensor.Summary == nullptr)
        return NeverHeardText;
    return RecordTimeToText(timeFormat, sensor.Summary->LastTime);
}

std::vector<TSurveySensor> SortedSurveySensors(const std::vector<TSurveySensor>& sensors,
                                               TSurveyColumn column, bool ascending)
{
    const auto key = [column](const TSurveySensor& sensor) -> std::int64_t {
        if (column == TSurveyColumn::Verdict)
            return VerdictSeverity(sensor.Verdict);
        return sensor.Summary == nullptr ? std::numeric_limits<std::int64_t>::min()
                                         : sensor.Summary->LastTime;
    };
    std::vector<TSurveySensor> sorted = sensors;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const TSurveySensor& a, const TSurveySensor& b) {
        const std::int64_t ka = key(a);
        const std::int64_t kb = key(b);
        if (ka != kb)
            return ascending ? ka < kb : ka > kb;
        return a.SensorID < b.SensorID;
    });
    return sorted;
}
