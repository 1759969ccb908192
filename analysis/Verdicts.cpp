/*
 * Judges one survey's reception against verdict criteria and turns the result into report text.
 * JudgeSurvey fixes the survey span and receiver silences, then runs JudgeHeard on each heard
 * sensor and adds a NotHeard entry for each expected sensor never heard. After that it derives
 * each sensor's verdict, the counts and the site result. JudgeRecordFile reads a record file first
 * and hands its reception to JudgeSurvey. The Facts table, indexed by TFinding, supplies each
 * finding's text, action and whether it fails the site; the remaining routines only format a
 * finished TSurveyVerdicts. Receiver silences are taken out of every sensor silence that is
 * measured.
 */
#include "analysis/Verdicts.h"

#include "records/Coverage.h"
#include "support/Errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>

namespace {

struct TFindingFacts {
    const char* Text;
    const char* Action;
    // True makes the finding fail the site; false only gives a remark.
    bool FailsSite;
};

// In worst-first order, as TFinding counts.
constexpr std::array<TFindingFacts, FindingCount> Facts = {{
    {"Not heard", "Check the sensor is powered and enrolled", true},
    {"Lost", "Check the sensor's battery and mounting, then survey again", true},
    {"Late", "Check when the sensor was switched on; survey again with every sensor on from the start", true},
    {"Gaps", "Look at the timeline for the cause of the silences; move the receiver or add a repeater if they recur",
     true},
    {"Low delivery", "Move the receiver closer or add a repeater, then survey again", true},
    {"Weak", "Move the receiver closer or add a repeater", true},
    {"Low battery", "Replace the battery", false},
    {"Unexpected", "Check the list of expected sensors; a neighbour's sensor needs no action", false},
}};

// Indexes Facts by the enum value, so the table rows must follow TFinding's order exactly.
const TFindingFacts& FactsOf(TFinding finding)
{
    return Facts[static_cast<std::size_t>(finding)];
}

// Lowers only a leading ASCII capital: "Low delivery" gives "low delivery"; the rest of the text
// is untouched.
std::string Lowered(std::string text)
{
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// Reorders values in place and expects at least one value. For an even count it averages the two
// middle values: {4,1,3,2} gives upper 3 and lower 2 (the largest of the first half after
// nth_element), so 2.5.
double Median(std::vector<double>& values)
{
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

// A sensor's own silence less the receiver silences within it.
std::int64_t OwnSilence(std::int64_t from, std::int64_t to, const std::vector<TReceiverSilence>& silences)
{
    return (to - from) - SilentSecondsWithin(silences, from, to);
}

std::int64_t AllowedSilence(std::int32_t allowance, const TVerdictSettings& criteria, const TPeriod& period)
{
    // The allowance is the larger of the fixed seconds and GapPeriods periods, rounded up; an
    // unknown period leaves only the fixed seconds. GapSeconds 600, GapPeriods 3 and a period of
    // 300 s give max(600, 900) = 900.
    const double periods = period.Known() ? criteria.GapPeriods * period.Seconds : 0;
    return std::max<std::int64_t>(allowance, static_cast<std::int64_t>(std::ceil(periods)));
}

// Reads verdicts.Start, End, ReceiverSilences and Criteria, so JudgeSurvey must set all of them
// before calling it.
void JudgeHeard(TSurveySensor& sensor, const TSensorReception& heard, const TSurveyVerdicts& verdicts,
                const TSurveyDetails& details)
{
    const TVerdictSettings& criteria = verdicts.Criteria;
    const std::vector<TReceiverSilence>& silences = verdicts.ReceiverSilences;
    sensor.Heard = true;
    sensor.FirstHeard = heard.FirstTime;
    sensor.LastHeard = heard.LastTime;
    sensor.Transmissions = heard.Transmissions;
    // The percentile chosen by WeakPercentile drives the Weak finding; RSSIP10 is always the 10th
    // percentile.
    sensor.RSSIPercentile = heard.RSSI.Percentile(criteria.WeakPercentile);
    sensor.RSSIP10 = heard.RSSI.Percentile(10);
    // The max with 1 keeps a sensor with no RSSI readings from dividing by zero.
    sensor.RSSIAverage = static_cast<std::int32_t>(heard.RSSI.Total() / std::max<std::int64_t>(heard.RSSI.Count(), 1));
    // A period set in the survey details wins over the inferred one and is flagged true, where
    // InferPeriod's result is flagged false.
    if (const std::int32_t set = SetPeriodOf(details.Periods, sensor.SensorID); set > 0)
        sensor.Period = {static_cast<double>(set), true};
    else
        sensor.Period = InferPeriod(heard.Intervals);

    // Starts at -1, so a sensor with no intervals and no long silences records -1. Intervals
    // longer than GapSeconds are skipped here; beyond that only LongSilences, with receiver
    // silences taken out, count.
    std::int64_t longest = -1;
    for (const std::uint16_t interval : heard.Intervals)
        if (interval <= verdicts.Criteria.GapSeconds)
            longest = std::max<std::int64_t>(longest, interval);
    for (const TSilenceSpan& span : heard.LongSilences)
        longest = std::max(longest, OwnSilence(span.From, span.To, silences));
    sensor.LongestSilence = longest;

    // Sensors are judged when expected, or when there is no expected list at all; any other sensor
    // only gets Unexpected.
    if (sensor.Expected || !verdicts.HaveExpectedList) {
        const std::int64_t allowedGap = AllowedSilence(criteria.GapSeconds, criteria, sensor.Period);
        // Lost compares the silence from last heard to the survey end, minus receiver silences,
        // with the larger of LostSeconds and GapPeriods periods; Late does the same from the start
        // to first heard.
        if (OwnSilence(heard.LastTime, verdicts.End, silences) > AllowedSilence(criteria.LostSeconds, criteria, sensor.Period))
            sensor.Findings.Add(TFinding::Lost);
        if (OwnSilence(verdicts.Start, heard.FirstTime, silences) > AllowedSilence(criteria.LateSeconds, criteria, sensor.Period))
            sensor.Findings.Add(TFinding::Late);
        if (longest > allowedGap)
            sensor.Findings.Add(TFinding::Gaps);
        // A negative percentile is never judged Weak.
        if (sensor.RSSIPercentile >= 0 && sensor.RSSIPercentile < criteria.WeakRSSI)
            sensor.Findings.Add(TFinding::Weak);
        if (heard.LowBattery)
            sensor.Findings.Add(TFinding::LowBattery);
        // Copied whether or not the low-battery flag was seen.
        sensor.LowBatterySince = heard.LowBatteryFirstTime;
    } else {
        sensor.Findings.Add(TFinding::Unexpected);
    }

    // Without a known period, ExpectedTransmissions and DeliveryPercent are not set here and
    // LowDelivery is never given.
    if (sensor.Period.Known()) {
        // Counted in the sensor's own phase: whole periods before its first
        // transmission and after its last, and those from one to the other,
        // receiver silences left out of each.
        const double period = sensor.Period.Seconds;
        const auto periodsIn = [&](std::int64_t from, std::int64_t to) {
            return static_cast<double>(OwnSilence(from, to, silences)) / period;
        };
        // Worked case: period 60, start 0, first 130, last 3730, end 3800, no silences. That gives
        // floor(130/60)=2 before, llround(3600/60)=60 between, 1 for the first transmission, and
        // floor(70/60)=1 after, so 64 expected. 60 heard makes 93.75 %.
        sensor.ExpectedTransmissions = static_cast<std::int64_t>(std::floor(periodsIn(verdicts.Start, heard.FirstTime)))
                                       + std::llround(periodsIn(heard.FirstTime, heard.LastTime)) + 1
                                       + static_cast<std::int64_t>(std::floor(periodsIn(heard.LastTime, verdicts.End)));
        // Capped at 100 when more transmissions are heard than expected.
        sensor.DeliveryPercent = std::min(
            100.0, 100.0 * static_cast<double>(heard.Transmissions) / static_cast<double>(sensor.ExpectedTransmissions));
        // An Unexpected sensor gets a delivery figure but never LowDelivery.
        if (!sensor.Findings.Has(TFinding::Unexpected) && sensor.DeliveryPercent < criteria.MinDeliveryPercent)
            sensor.Findings.Add(TFinding::LowDelivery);
    }
}

} // namespace

const char* FindingText(TFinding finding)
{
    return FactsOf(finding).Text;
}

const char* FindingAction(TFinding finding)
{
    return FactsOf(finding).Action;
}

bool FindingFailsSite(TFinding finding)
{
    return FactsOf(finding).FailsSite;
}

bool TFindings::FailsSite() const
{
    for (const TFinding finding : List())
        if (FindingFailsSite(finding))
            return true;
    return false;
}

// Lists findings in enum order, which is the worst-first order of the Facts table.
std::vector<TFinding> TFindings::List() const
{
    std::vector<TFinding> list;
    for (int i = 0; i < FindingCount; ++i)
        if (Has(static_cast<TFinding>(i)))
            list.push_back(static_cast<TFinding>(i));
    return list;
}

std::string TFindings::Text(std::string_view separator) const
{
    std::string text;
    for (const TFinding finding : List()) {
        if (!text.empty())
            text += separator;
        text += FindingText(finding);
    }
    return text;
}

const char* VerdictText(TVerdict verdict)
{
    // Relies on each non-Good TVerdict having the value of the TFinding it stands for.
    return verdict == TVerdict::Good ? "Good" : FindingText(static_cast<TFinding>(verdict));
}

int VerdictSeverity(TVerdict verdict)
{
    // Reverses the enum order, so a lower enum value gives a higher severity: value 0 gives
    // VerdictCount - 1.
    return VerdictCount - 1 - static_cast<int>(verdict);
}

bool NeedsAttention(TVerdict verdict)
{
    return verdict != TVerdict::Good && FindingFailsSite(static_cast<TFinding>(verdict));
}

TVerdict VerdictOf(const TFindings& findings)
{
    const std::vector<TFinding> list = findings.List();
    // The verdict is the first finding listed, which is the worst one.
    return list.empty() ? TVerdict::Good : static_cast<TVerdict>(list.front());
}

// Drops zero intervals, takes their median, then divides each interval by its nearest whole
// multiple of that median when that multiple is 1 to MaxPeriodMultiple and within tolerance. The
// period is the median of those quotients. For intervals 59, 60, 61, 120 and 180 the median is 61;
// 120 and 180 become 60 each, and the result is 60.
TPeriod InferPeriod(const std::vector<std::uint16_t>& intervals)
{
    std::vector<double> values;
    values.reserve(intervals.size());
    for (const std::uint16_t interval : intervals)
        if (interval > 0)
            values.push_back(interval);
    if (values.size() < MinPeriodIntervals)
        return {};
    std::vector<double> scratch = values;
    const double median = Median(scratch);
    std::vector<double> periods;
    periods.reserve(values.size());
    for (const double interval : values) {
        // An interval under half the median rounds to k = 0 and is left out by the k >= 1 test.
        const double k = std::round(interval / median);
        if (k >= 1 && k <= MaxPeriodMultiple && std::abs(interval - k * median) <= PeriodTolerance * k * median)
            periods.push_back(interval / k);
    }
    if (periods.size() < MinPeriodIntervals)
        return {};
    return {Median(periods), false};
}

const char* SiteResultText(TSiteResult result)
{
    switch (result) {
    case TSiteResult::Pass: return "PASS";
    case TSiteResult::PassWithRemarks: return "PASS with remarks";
    case TSiteResult::Fail: return "FAIL";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

TSurveyVerdicts JudgeSurvey(const TSurveyReception& reception, const TSurveyDetails& details,
                            const TVerdictSettings& criteria)
{
    TSurveyVerdicts verdicts;
    verdicts.Criteria = criteria;
    // Sorted and deduplicated, so an ID listed twice is expected and counted once and can be found
    // with binary_search.
    std::vector<std::int32_t> expected = details.ExpectedIDs;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    verdicts.HaveExpectedList = !expected.empty();
    if (reception.Lines > 0) {
        verdicts.Start = reception.FirstLineTime;
        verdicts.End = reception.LastLineTime;
        // A start set before the first line: the receiver heard nothing
        // until then.
        if (details.Start >= 0 && details.Start < verdicts.Start) {
            if (IsReceiverSilence(details.Start, verdicts.Start, criteria.GapSeconds))
                verdicts.ReceiverSilences.push_back({details.Start, verdicts.Start});
            verdicts.Start = details.Start;
        }
        // Keeps End from lying before a Start that was moved.
        verdicts.End = std::max(verdicts.End, verdicts.Start);
    }
    // The reception's own silences follow the leading one, if there is one.
    verdicts.ReceiverSilences.insert(verdicts.ReceiverSilences.end(), reception.Silences.begin(),
                                     reception.Silences.end());

    TVerdictCounts& counts = verdicts.Counts;
    counts.Expected = static_cast<int>(expected.size());
    verdicts.Sensors.reserve(reception.Sensors.size() + expected.size());
    for (const TSensorReception& heard : reception.Sensors) {
        TSurveySensor& sensor = verdicts.Sensors.emplace_back();
        sensor.SensorID = heard.SensorID;
        sensor.Expected = std::binary_search(expected.begin(), expected.end(), heard.SensorID);
        JudgeHeard(sensor, heard, verdicts, details);
    }
    // An expected sensor missing from the reception gets only NotHeard, with no figures.
    for (const std::int32_t id : expected) {
        if (reception.Find(id) != nullptr)
            continue;
        TSurveySensor& sensor = verdicts.Sensors.emplace_back();
        sensor.SensorID = id;
        sensor.Expected = true;
        sensor.Findings.Add(TFinding::NotHeard);
    }

    bool fails = false;
    bool remarks = false;
    int judged = 0;
    // Every finding is counted, including those of unexpected sensors. When a list exists, an
    // unexpected sensor adds a remark but never fails the site.
    for (TSurveySensor& sensor : verdicts.Sensors) {
        sensor.Verdict = VerdictOf(sensor.Findings);
        for (const TFinding finding : sensor.Findings.List())
            ++counts.Findings[static_cast<std::size_t>(finding)];
        const bool subject = sensor.Expected || !verdicts.HaveExpectedList;
        if (!subject) {
            ++counts.Unexpected;
            remarks = true;
            continue;
        }
        ++judged;
        if (!sensor.Heard) {
            ++counts.NotHeard;
        } else {
            ++counts.HeardOfExpected;
            ++(sensor.Findings.Empty() ? counts.Good : counts.WithFindings);
        }
        fails = fails || sensor.Findings.FailsSite();
        remarks = remarks || !sensor.Findings.Empty();
    }
    // FAIL when any judged sensor fails or none was judged, e.g. an empty record with no expected
    // list; PASS with remarks when any finding or unexpected sensor remains.
    verdicts.Site = fails || judged == 0 ? TSiteResult::Fail
                    : remarks            ? TSiteResult::PassWithRemarks
                                         : TSiteResult::Pass;
    return verdicts;
}

TSurveyVerdicts JudgeRecordFile(const std::string& recordFile, const TSurveyDetails& details,
                                const TVerdictSettings& defaults, std::string* problem)
{
    // Criteria come from the details over the defaults, and their GapSeconds also drives how the
    // record is read.
    const TVerdictSettings criteria = SurveyCriteria(details, defaults);
    TSurveyReception reception;
    try {
        ReadSurveyReception(recordFile, criteria.GapSeconds, reception);
    } catch (const ERecordLineError& error) {
        if (problem != nullptr)
            *problem = std::string(error.what()) + " (line " + std::to_string(error.LineNumber())
                       + "): the verdicts judge the lines before it";
    }
    return JudgeSurvey(reception, details, criteria);
}

std::string SiteResultLine(const TSurveyVerdicts& verdicts)
{
    std::string line = std::string("Site result: ") + SiteResultText(verdicts.Site);
    const TVerdictCounts& counts = verdicts.Counts;
    // Recounts the judged and failing sensors with the same rule JudgeSurvey uses, e.g. "Site
    // result: FAIL (2 of 5 expected sensors fail the criteria)".
    if (verdicts.Site == TSiteResult::Fail) {
        int failing = 0;
        int judged = 0;
        for (const TSurveySensor& sensor : verdicts.Sensors) {
            if (!(sensor.Expected || !verdicts.HaveExpectedList))
                continue;
            ++judged;
            failing += sensor.Findings.FailsSite() ? 1 : 0;
        }
        if (judged == 0)
            return line + " (no sensor heard)";
        return line + " (" + std::to_string(failing) + " of " + std::to_string(judged)
               + (verdicts.HaveExpectedList ? " expected" : "") + " sensors fail the criteria)";
    }
    if (verdicts.Site == TSiteResult::PassWithRemarks) {
        std::string remarks;
        // Lists only findings that do not fail the site, with their counts, e.g. "(low battery 2,
        // unexpected 1)".
        for (int i = 0; i < FindingCount; ++i) {
            const auto finding = static_cast<TFinding>(i);
            if (FindingFailsSite(finding) || counts.Findings[static_cast<std::size_t>(i)] == 0)
                continue;
            remarks += (remarks.empty() ? "" : ", ") + Lowered(FindingText(finding)) + " "
                       + std::to_string(counts.Findings[static_cast<std::size_t>(i)]);
        }
        line += " (" + remarks + ")";
    }
    return line;
}

std::string VerdictSummaryLine(const TSurveyVerdicts& verdicts)
{
    const TVerdictCounts& counts = verdicts.Counts;
    std::string line = verdicts.HaveExpectedList ? "Sensors expected " + std::to_string(counts.Expected)
                                                 : std::string("Sensors expected: no list");
    line += ", heard " + std::to_string(counts.HeardOfExpected);
    // Without an expected list, the not-heard and unexpected counts are left out.
    if (verdicts.HaveExpectedList) {
        line += ", not heard " + std::to_string(counts.NotHeard);
        line += ", unexpected " + std::to_string(counts.Unexpected);
    }
    line += "; good " + std::to_string(counts.Good) + ", with findings " + std::to_string(counts.WithFindings);
    std::string findings;
    for (int i = 0; i < FindingCount; ++i) {
        const auto finding = static_cast<TFinding>(i);
        // NotHeard and Unexpected are skipped here because the counts above already show them.
        if (finding == TFinding::NotHeard || finding == TFinding::Unexpected
            || counts.Findings[static_cast<std::size_t>(i)] == 0)
            continue;
        findings += (findings.empty() ? ": " : ", ") + Lowered(FindingText(finding)) + " "
                    + std::to_string(counts.Findings[static_cast<std::size_t>(i)]);
    }
    return line + findings;
}

std::vector<std::string> VerdictRuleTexts(const TSurveyVerdicts& verdicts)
{
    // Gives one line per finding in worst-first order, then the period, site and receiver-silence
    // rules; the last line totals the silences' seconds.
    const TVerdictSettings& c = verdicts.Criteria;
    const std::string periods = std::to_string(c.GapPeriods) + " of its periods";
    const auto allowed = [&](std::int32_t seconds) {
        return std::to_string(seconds) + " s, or " + periods + " when longer,";
    };
    const auto text = [](TFinding finding) { return std::string(FindingText(finding)) + ": "; };
    std::int64_t silent = 0;
    for (const TReceiverSilence& silence : verdicts.ReceiverSilences)
        silent += silence.Seconds();
    return {
        text(TFinding::NotHeard) + "expected, but no transmission heard",
        text(TFinding::Lost) + "not heard for more than " + allowed(c.LostSeconds) + " before the end of the survey",
        text(TFinding::Late) + "first heard more than " + allowed(c.LateSeconds) + " after the start of the survey",
        text(TFinding::Gaps) + "a silence of its own longer than " + std::to_string(c.GapSeconds) + " s and "
            + periods,
        text(TFinding::LowDelivery) + "below " + std::to_string(c.MinDeliveryPercent)
            + " % of the transmissions its period gives over the survey",
        text(TFinding::Weak) + "the " + std::to_string(c.WeakPercentile) + "th percentile of its RSSI below "
            + std::to_string(c.WeakRSSI),
        text(TFinding::LowBattery) + "a transmission with the low-battery flag",
        text(TFinding::Unexpected) + "heard, but not in the list of expected sensors",
        "Period: set in the survey details, or the median of its intervals refined over those within "
            + std::to_string(static_cast<int>(PeriodTolerance * 100)) + " % of 1 to "
            + std::to_string(MaxPeriodMultiple) + " times it (repeats left out); unknown with fewer than "
            + std::to_string(MinPeriodIntervals) + " intervals",
        "Site: FAIL when an expected sensor is not heard, lost, late, has gaps, low delivery or is weak; "
        "PASS with remarks when only low battery or unexpected sensors remain; else PASS",
        "Receiver silences (no sensor heard for more than " + std::to_string(c.GapSeconds)
            + " s) are left out of every sensor's judgement: " + std::to_string(verdicts.ReceiverSilences.size())
            + ", " + std::to_string(silent) + " s in all",
    };
}

std::string ReceiverSilenceText(const TReceiverSilence& silence, std::string_view timeFormat)
{
    return "Receiver silent from " + RecordTimeToText(timeFormat, silence.From) + " to "
           + RecordTimeToText(timeFormat, silence.To) + " (" + std::to_string(silence.Seconds()) + " s)";
}

std::vector<std::string> FindingActionTexts(const TSurveyVerdicts& verdicts)
{
    std::vector<std::string> actions;
    // One action per finding counted at least once in the survey, in worst-first order.
    for (int i = 0; i < FindingCount; ++i) {
        const auto finding = static_cast<TFinding>(i);
        if (verdicts.Counts.Findings[static_cast<std::size_t>(i)] > 0)
            actions.push_back(std::string(FindingText(finding)) + ": " + FindingAction(finding));
    }
    return actions;
}

std::vector<std::string> SensorActionTexts(const TSurveySensor& sensor)
{
    std::vector<std::string> actions;
    for (const TFinding finding : sensor.Findings.List()) {
        const std::string action = FindingAction(finding);
        // Drops repeated action texts and keeps the order in which they first appear.
        if (std::find(actions.begin(), actions.end(), action) == actions.end())
            actions.push_back(action);
    }
    return actions;
}

std::string SensorActionText(const TSurveySensor& sensor)
{
    std::string text;
    for (const std::string& action : SensorActionTexts(sensor))
        text += text.empty() ? action : "; " + Lowered(action);
    return text;
}

// Lost and Late figures recompute the same own silence JudgeHeard compared with its allowance.
std::string FindingFigureText(TFinding finding, const TSurveySensor& sensor, const TSurveyVerdicts& verdicts,
                              std::string_view timeFormat)
{
    const TVerdictSettings& c = verdicts.Criteria;
    const auto time = [&](std::int64_t seconds) { return RecordTimeToText(timeFormat, seconds); };
    switch (finding) {
    case TFinding::NotHeard:
        return "no transmission heard";
    case TFinding::Lost:
        return "last heard " + time(sensor.LastHeard) + ", silent "
               + DurationText(OwnSilence(sensor.LastHeard, verdicts.End, verdicts.ReceiverSilences))
               + " before the end";
    case TFinding::Late:
        return "first heard " + time(sensor.FirstHeard) + ", "
               + DurationText(OwnSilence(verdicts.Start, sensor.FirstHeard, verdicts.ReceiverSilences))
               + " after the start";
    case TFinding::Gaps:
        return "longest silence " + DurationText(sensor.LongestSilence) + ", more than "
               + DurationText(AllowedGapSeconds(sensor, c));
    case TFinding::LowDelivery: {
        char percent[32];
        // Delivery is shown to one decimal, e.g. "93.8".
        std::snprintf(percent, sizeof percent, "%.1f", sensor.DeliveryPercent);
        return "delivery " + std::string(percent) + " % (" + std::to_string(sensor.Transmissions) + " of "
               + std::to_string(sensor.ExpectedTransmissions) + " expected), below "
               + std::to_string(c.MinDeliveryPercent) + " %";
    }
    case TFinding::Weak:
        return "RSSI p" + std::to_string(c.WeakPercentile) + " " + std::to_string(sensor.RSSIPercentile)
               + ", below " + std::to_string(c.WeakRSSI) + " (average " + std::to_string(sensor.RSSIAverage) + ")";
    case TFinding::LowBattery:
        // A negative LowBatterySince gives the text with no time.
        return sensor.LowBatterySince >= 0 ? "low battery first seen " + time(sensor.LowBatterySince)
                                           : std::string("low battery seen");
    case TFinding::Unexpected:
        return std::to_string(sensor.Transmissions) + " transmissions heard";
    }
    return {};
}

std::int64_t AllowedGapSeconds(const TSurveySensor& sensor, const TVerdictSettings& criteria)
{
    return AllowedSilence(criteria.GapSeconds, criteria, sensor.Period);
}

std::string RSSIScaleText(const TVerdictSettings& criteria)
{
    return "RSSI is the receiver's reading of a sensor's signal strength, from 0 to 199: higher is "
           "stronger. Readings scatter by some 15 either side of a sensor's average as people, vehicles and "
           "weather come and go, and below about 35 a receiver begins to miss transmissions. A sensor is "
           "judged by its weaker readings: \"Weak\" when its "
           + std::to_string(criteria.WeakPercentile) + "th percentile (the level that "
           + std::to_string(100 - criteria.WeakPercentile) + " % of its readings reach) lies below "
           + std::to_string(criteria.WeakRSSI) + ".";
}

std::string DurationText(std::int64_t seconds)
{
    // Negative durations show as "0 s". 3725 gives "1 h 02 min 05 s" and 65 gives "1 min 05 s";
    // hours are not wrapped into days.
    seconds = std::max<std::int64_t>(seconds, 0);
    const auto two = [](std::int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = seconds / 60 % 60;
    const std::int64_t rest = seconds % 60;
    if (hours > 0)
        return std::to_string(hours) + " h " + two(minutes) + " min " + two(rest) + " s";
    if (minutes > 0)
        return std::to_string(minutes) + " min " + two(rest) + " s";
    return std::to_string(rest) + " s";
}

// Keeps sensors with a finding that fails the site, most severe first, with ties in ascending
// SensorID order.
std::vector<TSurveySensor> SensorsNeedingAttention(const TSurveyVerdicts& verdicts)
{
    std::vector<TSurveySensor> attention;
    for (const TSurveySensor& sensor : verdicts.Sensors) {
        if (sensor.Findings.FailsSite())
            attention.push_back(sensor);
    }
    return SortedSurveySensors(attention, TSurveyColumn::Verdict, false);
}

std::string LastHeardText(const TSurveySensor& sensor, std::string_view timeFormat)
{
    if (!sensor.Heard)
        return NeverHeardText;
    return RecordTimeToText(timeFormat, sensor.LastHeard);
}

std::vector<TSurveySensor> SortedSurveySensors(const std::vector<TSurveySensor>& sensors,
                                               TSurveyColumn column, bool ascending)
{
    const auto key = [column](const TSurveySensor& sensor) -> std::int64_t {
        if (column == TSurveyColumn::Verdict)
            return VerdictSeverity(sensor.Verdict);
        // Any column other than Verdict sorts by last heard; never-heard sensors take the lowest
        // key, so they come first when ascending.
        return sensor.Heard ? sensor.LastHeard : std::numeric_limits<std::int64_t>::min();
    };
    std::vector<TSurveySensor> sorted = sensors;
    // Stable sort, and ties always fall back to ascending SensorID whichever direction is chosen.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const TSurveySensor& a, const TSurveySensor& b) {
        const std::int64_t ka = key(a);
        const std::int64_t kb = key(b);
        if (ka != kb)
            return ascending ? ka < kb : ka > kb;
        return a.SensorID < b.SensorID;
    });
    return sorted;
}
