/*
 * Tests how a survey record is judged. A fixture record file, or lines added to a TSurveyReception
 * one by one, is judged by JudgeRecordFile or JudgeSurvey against expected IDs and
 * TVerdictSettings. The tests then compare each sensor's findings, figures, site result, summary
 * and rule texts, and sort orders with fixed texts. Table-driven cases set each criterion at its
 * edge and cover period inference, receiver silences and RSSI percentiles. Settings are written to
 * and read back from an ini file and a details text. The last test checks that reading a growing
 * or replaced file onwards, or feeding reception from a timeline pass, gives the same lines and
 * table as one whole read.
 */
#include "testing/SurveyFixture.h"
#include "testing/TempFolder.h"

#include "analysis/SurveyReception.h"
#include "analysis/SurveyTable.h"
#include "analysis/VerdictSettings.h"
#include "analysis/Timeline.h"
#include "analysis/Verdicts.h"
#include "support/KestrixBasicLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

// Maps every judged sensor's ID to its findings text, or to "Good" when it has none, so that a
// whole survey can be compared as one map; if two sensors shared an ID, the later one's text would
// win.
std::map<std::int32_t, std::string> FindingsByID(const TSurveyVerdicts& verdicts)
{
    std::map<std::int32_t, std::string> result;
    for (const TSurveySensor& sensor : verdicts.Sensors)
        result[sensor.SensorID] = sensor.Findings.Empty() ? "Good" : sensor.Findings.Text();
    return result;
}

// Linear search by ID; on a miss it records a non-fatal failure and returns a default sensor, so
// the test can go on reading fields instead of stopping.
const TSurveySensor& SensorOf(const TSurveyVerdicts& verdicts, std::int32_t id)
{
    for (const TSurveySensor& sensor : verdicts.Sensors)
        if (sensor.SensorID == id)
            return sensor;
    // Static so the returned reference stays valid after the call.
    static const TSurveySensor none;
    ADD_FAILURE() << "no sensor " << id;
    return none;
}

// Every test gets a fresh temporary folder holding the fixture record file site.crf, which Judge
// then judges.
class VerdictsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp ends the test before its body runs, so no test reads a record
        // file that was never written.
        ASSERT_TRUE(FTemp.IsValid());
        FRecordFile = FTemp.Write("site.crf", surveyfixture::RecordFileText());
    }

    // Only ExpectedIDs is filled in the details; default-constructed criteria are the default
    // settings, and an empty list means no expected list at all.
    TSurveyVerdicts Judge(const std::vector<std::int32_t>& expected, const TVerdictSettings& criteria = {}) const
    {
        TSurveyDetails details;
        details.ExpectedIDs = expected;
        return JudgeRecordFile(FRecordFile, details, criteria);
    }

    TTempFolder FTemp;
    std::string FRecordFile;
};

TEST_F(VerdictsTest, FixtureSurveyShowsEveryFindingOfEverySensor)
{
    const TSurveyVerdicts verdicts = Judge(surveyfixture::ExpectedIDs());
    const std::map<std::int32_t, std::string> expected = {
        {101, "Not heard"},
        // Silent for the last half hour: lost, and half its reports missing.
        {102, "Lost; Low delivery"},
        // 17 minutes silent: 16 of 61 reports missing.
        {103, "Gaps; Low delivery"},
        {104, "Weak"},
        {105, "Good"},
        {200, "Unexpected"},
    };
    EXPECT_EQ(FindingsByID(verdicts), expected);
    // A sensor's verdict is its first finding, so Lost outranks Low delivery for 102 and Gaps
    // outranks it for 103.
    EXPECT_EQ(VerdictText(SensorOf(verdicts, 102).Verdict), std::string("Lost"));
    EXPECT_EQ(VerdictText(SensorOf(verdicts, 103).Verdict), std::string("Gaps"));
    // The never heard sensor stands after those heard, without figures.
    ASSERT_EQ(verdicts.Sensors.size(), 6u);
    EXPECT_EQ(verdicts.Sensors.back().SensorID, 101);
    EXPECT_FALSE(verdicts.Sensors.back().Heard);
    // -1 stands for no delivery figure.
    EXPECT_EQ(verdicts.Sensors.back().DeliveryPercent, -1);

    const TSurveySensor& good = SensorOf(verdicts, 105);
    EXPECT_DOUBLE_EQ(good.Period.Seconds, 60);
    // 61 reports at a 60 s period span 60 intervals, 3600 s, with both ends counted.
    EXPECT_EQ(good.ExpectedTransmissions, 61);
    EXPECT_EQ(good.Transmissions, 61);
    EXPECT_DOUBLE_EQ(good.DeliveryPercent, 100);
    EXPECT_EQ(good.RSSIPercentile, 120);
    // 1020 s is 17 periods; 16 reports fall inside that silence, so 103 delivers 45 of 61, 73.77
    // %.
    EXPECT_EQ(SensorOf(verdicts, 103).LongestSilence, 1020);
    EXPECT_NEAR(SensorOf(verdicts, 103).DeliveryPercent, 100.0 * 45 / 61, 0.01);

    // The unexpected sensor is not counted among the 5 expected; 4 of them have findings, so the
    // site fails.
    EXPECT_EQ(verdicts.Site, TSiteResult::Fail);
    EXPECT_EQ(SiteResultLine(verdicts), "Site result: FAIL (4 of 5 expected sensors fail the criteria)");
    // expected = heard + not heard; heard = good + with findings.
    EXPECT_EQ(VerdictSummaryLine(verdicts),
              "Sensors expected 5, heard 4, not heard 1, unexpected 1; good 1, with findings 3: "
              "lost 1, gaps 1, low delivery 2, weak 1");

    // Worst first, the good and the unexpected left out.
    std::vector<std::int32_t> attention;
    // 105 is good and 200 unexpected, so both are dropped; the rest come worst first.
    for (const TSurveySensor& sensor : SensorsNeedingAttention(verdicts))
        attention.push_back(sensor.SensorID);
    EXPECT_EQ(attention, (std::vector<std::int32_t>{101, 102, 103, 104}));
    // The unexpected finding's action text comes last.
    EXPECT_EQ(FindingActionTexts(verdicts).back(),
              "Unexpected: Check the list of expected sensors; a neighbour's sensor needs no action");
}

TEST_F(VerdictsTest, WithoutExpectedListEverySensorHeardIsJudged)
{
    // With no expected list, 101 is not reported at all, since nothing names it, and 200 is judged
    // like any other sensor and comes out Good.
    const TSurveyVerdicts verdicts = Judge({});
    EXPECT_FALSE(verdicts.HaveExpectedList);
    const std::map<std::int32_t, std::string> expected = {
        {102, "Lost; Low delivery"}, {103, "Gaps; Low delivery"}, {104, "Weak"}, {105, "Good"}, {200, "Good"},
    };
    EXPECT_EQ(FindingsByID(verdicts), expected);
    EXPECT_EQ(VerdictSummaryLine(verdicts),
              "Sensors expected: no list, heard 5; good 2, with findings 3: lost 1, gaps 1, low delivery 2, weak 1");
}

TEST_F(VerdictsTest, CriteriaMoveTheFindingsAtTheirEdges)
{
    struct TCase {
        const char* Name;
        // A pointer to member lets each case change exactly one criterion while the others keep
        // their defaults.
        std::int32_t TVerdictSettings::*Field;
        std::int32_t Value;
        std::int32_t Sensor;
        const char* Findings;
    };
    // Sensor 104's readings are all 30; 103 is silent for 1020 s; 102 for
    // the last 1800 s; 103 delivers 45 of 61, 73.8 %.
    const std::vector<TCase> cases = {
        {"weak at 30 is not weak", &TVerdictSettings::WeakRSSI, 30, 104, "Good"},
        {"weak below 31", &TVerdictSettings::WeakRSSI, 31, 104, "Weak"},
        {"gap of 1020 allowed", &TVerdictSettings::GapSeconds, 1020, 103, "Low delivery"},
        {"gap of 1019 exceeded", &TVerdictSettings::GapSeconds, 1019, 103, "Gaps; Low delivery"},
        {"a silence of 17 periods allowed", &TVerdictSettings::GapPeriods, 17, 103, "Low delivery"},
        {"lost after 1800 s", &TVerdictSettings::LostSeconds, 1800, 102, "Low delivery"},
        {"lost after 1799 s", &TVerdictSettings::LostSeconds, 1799, 102, "Lost; Low delivery"},
        {"delivery of 73 % enough", &TVerdictSettings::MinDeliveryPercent, 73, 103, "Gaps"},
        {"delivery of 74 % wanted", &TVerdictSettings::MinDeliveryPercent, 74, 103, "Gaps; Low delivery"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TVerdictSettings criteria;
        // Applies the case's value to its one chosen field of the fresh default criteria.
        criteria.*c.Field = c.Value;
        // The map's operator[] inserts an empty text for a missing sensor, so a missing sensor
        // fails the comparison instead of crashing.
        EXPECT_EQ(FindingsByID(Judge(surveyfixture::ExpectedIDs(), criteria))[c.Sensor], c.Findings);
    }
}

TEST_F(VerdictsTest, SortingByVerdictDescendingPutsTheWorstFirst)
{
    const TSurveyVerdicts verdicts = Judge(surveyfixture::ExpectedIDs());
    const auto ids = [&](TSurveyColumn column, bool ascending) {
        std::vector<std::int32_t> result;
        for (const TSurveySensor& s : SortedSurveySensors(verdicts.Sensors, column, ascending))
            result.push_back(s.SensorID);
        return result;
    };
    // Descending by verdict puts the unexpected 200 between the weak 104 and the good 105, and
    // ascending gives exactly the reverse order.
    EXPECT_EQ(ids(TSurveyColumn::Verdict, false), (std::vector<std::int32_t>{101, 102, 103, 104, 200, 105}));
    EXPECT_EQ(ids(TSurveyColumn::Verdict, true), (std::vector<std::int32_t>{105, 200, 104, 103, 102, 101}));
    // By last heard: never heard first, then the lost sensor, then the
    // others (all heard at the end) by ID.
    EXPECT_EQ(ids(TSurveyColumn::LastHeard, true), (std::vector<std::int32_t>{101, 102, 103, 104, 105, 200}));
    // byTime[1] is the lost sensor 102, the heard sensor whose last report came earliest; its time
    // is shown in the format passed.
    const auto byTime = SortedSurveySensors(verdicts.Sensors, TSurveyColumn::LastHeard, true);
    EXPECT_EQ(LastHeardText(byTime.front(), "hh:mm:ss"), "Never");
    EXPECT_EQ(LastHeardText(byTime[1], "hh:mm:ss"), "14:37:09");
}

TEST(VerdictSettingsTest, DefaultsLimitsAndRoundTrip)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string path = temp / "tm.ini";
    // The file does not exist yet, so every field comes back at its default.
    EXPECT_EQ(ReadVerdictSettings(path), TVerdictSettings{});
    // The gap setting in force is the criteria's gap; values outside their
    // limits or no numbers give the defaults.
    std::ofstream(path, std::ios::binary) << "[SignalStrength]\r\nGapIntervalSecs=900\r\n"
                                             "[Verdicts]\r\nWeakRSSI=500\r\nGapPeriods=0\r\nLateSeconds=abc\r\n"
                                             "MinDeliveryPercent=90\r\n";
    TVerdictSettings expected;
    expected.GapSeconds = 900;
    expected.MinDeliveryPercent = 90;
    EXPECT_EQ(ReadVerdictSettings(path), expected);
    // Aggregate order, as the rule texts bear out: gap seconds, gap periods, minimum delivery
    // percent, weak percentile, weak RSSI, and two further limits in seconds, the last being the
    // lost limit.
    TVerdictSettings written{1200, 5, 80, 20, 40, 1800, 3600};
    WriteVerdictSettings(path, written);
    EXPECT_EQ(ReadVerdictSettings(path), written);
}

TEST(VerdictSettingsTest, CriteriaInDetailsTextTellWhatTheyCannotUse)
{
    TVerdictSettings criteria;
    std::string problems;
    // Text without the criteria section gives false and leaves the criteria at their defaults.
    EXPECT_FALSE(ParseVerdictCriteria("[Survey]\r\nSite=x\r\n", CriteriaSection, {}, criteria, &problems));
    EXPECT_EQ(criteria, TVerdictSettings{});
    // Criteria written into an empty text under CriteriaSection read back unchanged and report no
    // problems.
    const std::string text = WithVerdictCriteria("", CriteriaSection, TVerdictSettings{700, 4, 90, 5, 30, 100, 200});
    EXPECT_TRUE(ParseVerdictCriteria(text, CriteriaSection, {}, criteria, &problems));
    EXPECT_EQ(criteria, (TVerdictSettings{700, 4, 90, 5, 30, 100, 200}));
    EXPECT_EQ(problems, "");
    // An out-of-range value still lets the parse succeed: that field takes its default, 10, and
    // the problem text names the key, its limits and the value used.
    EXPECT_TRUE(ParseVerdictCriteria("[Criteria]\r\nWeakPercentile=0\r\n", CriteriaSection, {}, criteria, &problems));
    EXPECT_EQ(criteria.WeakPercentile, 10);
    EXPECT_EQ(problems, "WeakPercentile=0 is outside 1 to 100, so 10 is used");
}

TEST(VerdictRulesTest, RuleTextsNameTheCriteriaAndTheSilencesLeftOut)
{
    TSurveyVerdicts verdicts;
    verdicts.Criteria = TVerdictSettings{900, 3, 95, 10, 35, 600, 1200};
    // Two silences of 1200 s and 1000 s, 2200 s in all.
    verdicts.ReceiverSilences = {{100, 1300}, {5000, 6000}};
    const std::vector<std::string> texts = VerdictRuleTexts(verdicts);
    ASSERT_EQ(texts.size(), 11u);
    // The lost limit is the longer of 1200 s and 3 of the sensor's periods.
    EXPECT_EQ(texts[1],
              "Lost: not heard for more than 1200 s, or 3 of its periods when longer, before the end of the survey");
    // A gap must exceed both limits: 900 s and 3 periods.
    EXPECT_EQ(texts[3], "Gaps: a silence of its own longer than 900 s and 3 of its periods");
    EXPECT_EQ(texts[5], "Weak: the 10th percentile of its RSSI below 35");
    // The receiver-silence threshold quoted here is the criteria's gap seconds, 900.
    EXPECT_EQ(texts[10], "Receiver silences (no sensor heard for more than 900 s) are left out of every "
                         "sensor's judgement: 2, 2200 s in all");
}

// The period of a sensor from its intervals.
TEST(PeriodInferenceTest, TableOfIntervals)
{
    struct TCase {
        const char* Name;
        std::vector<std::uint16_t> Intervals;
        double Period; // 0: unknown
        double Within;
    };
    std::vector<std::uint16_t> jittered;
    for (int i = 0; i < 200; ++i)
        jittered.push_back(static_cast<std::uint16_t>(300 + (i * 37 % 19) - 9)); // 291 to 309
    std::vector<std::uint16_t> lossy(100, 60);
    // Every seventh interval becomes 120 or 180, alternating by the parity of i, so two or three
    // periods pass without a report.
    for (std::size_t i = 0; i < lossy.size(); i += 7)
        lossy[i] = i % 2 == 0 ? 120 : 180;
    // In the cases below, zero intervals are dropped, so the repeats case is left with three
    // intervals, the same number that is too few in the case before it.
    const std::vector<TCase> cases = {
        {"steady", {300, 300, 300, 300, 300}, 300, 0},
        {"jitter of 3 % either side", jittered, 300, 2},
        {"missed reports: two and three periods", lossy, 60, 0},
        {"an outage is one long interval", {900, 900, 901, 899, 7200, 900, 900}, 900, 1},
        {"missed reports near half the intervals", {60, 120, 60, 120, 60, 180, 60, 60, 120}, 60, 0},
        {"a sensor of two lines", {60}, 0, 0},
        {"three intervals are too few", {60, 60, 60}, 0, 0},
        {"repeats at 0 s are no intervals", {0, 0, 0, 60, 60, 60}, 0, 0},
        {"no steady period", {10, 100, 1000, 5000, 20000, 40000, 65535}, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPeriod period = InferPeriod(c.Intervals);
        // An inferred period is never marked Set; Set is kept for periods taken from the details.
        EXPECT_FALSE(period.Set);
        if (c.Period == 0)
            EXPECT_FALSE(period.Known()) << period.Seconds;
        else
            EXPECT_NEAR(period.Seconds, c.Period, c.Within);
    }
}

// The rules on lines given one by one: survey from 0 to 7200 s, with a
// steady companion sensor 1 heard every 60 s that keeps the receiver from
// being silent unless a case says otherwise.
class EdgeCaseTest : public ::testing::Test {
protected:
    struct TLine {
        std::int32_t ID;
        std::int64_t Time;
        std::int32_t RSSI = 100;
        bool LowBattery = false;
    };

    // Record times count from Base.
    static constexpr std::int64_t Base = 100000;

    static TSurveyVerdicts Judge(std::vector<TLine> lines, const TSurveyDetails& details = {},
                                 std::int64_t receiverOffFrom = -1, std::int64_t receiverOffTo = -1)
    {
        // Companion sensor 1 adds 121 reports at 0, 60, ..., 7200 s.
        for (std::int64_t t = 0; t <= 7200; t += 60)
            lines.push_back({1, t});
        // Stable, so lines at the same time keep the order in which they were given before
        // reception sees them.
        std::stable_sort(lines.begin(), lines.end(), [](const TLine& a, const TLine& b) { return a.Time < b.Time; });
        TSurveyReception reception;
        reception.Start(600);
        for (const TLine& line : lines)
            if (!(line.Time > receiverOffFrom && line.Time < receiverOffTo))
                reception.AddLine(line.ID, Base + line.Time, line.RSSI, line.LowBattery);
        return JudgeSurvey(reception, details, TVerdictSettings{});
    }

    // Sensor 7 every period s from first to last (both included), but not
    // within the outage (from, to).
    static std::vector<TLine> Every(std::int64_t period, std::int64_t first, std::int64_t last,
                                    std::int64_t outageFrom = -1, std::int64_t outageTo = -1)
    {
        std::vector<TLine> lines;
        for (std::int64_t t = first; t <= last; t += period)
            if (!(t > outageFrom && t < outageTo))
                lines.push_back({7, t});
        return lines;
    }
};

TEST_F(EdgeCaseTest, TableOfCases)
{
    struct TCase {
        const char* Name;
        std::vector<TLine> Lines;
        std::int64_t ReceiverOffFrom;
        std::int64_t ReceiverOffTo;
        const char* Findings;
        double Delivery; // -1: none
    };
    // Reports every 120 s, plus a repeat 1 s after every second one (1, 241, 481, ...).
    std::vector<TLine> repeated = Every(120, 0, 7200);
    for (std::int64_t t = 1; t <= 7200; t += 240)
        repeated.push_back({7, t});
    std::vector<TLine> weakTail = Every(60, 0, 7200);
    for (std::size_t i = 0; i < weakTail.size(); ++i)
        weakTail[i].RSSI = i % 10 == 0 ? 20 : 90; // one in ten at 20: the 10th percentile
    std::vector<TLine> lowBattery = Every(60, 0, 7200);
    lowBattery[50].LowBattery = true;
    // Sensor 7 is expected at 121 reports. Starting at 1800 s leaves 91, 75.21 %, and so does
    // ending at 5400 s. Starting at 600 s leaves 111, 91.74 %. Expected reports that fall in a
    // receiver silence are not counted: the own outage leaves 82 heard of 99, 82.83 %, and the
    // short outage leaves 95 of 99, 95.96 %.
    const std::vector<TCase> cases = {
        {"steady", Every(60, 0, 7200), -1, -1, "Good", 100},
        {"a silence at the start", Every(60, 1800, 7200), -1, -1, "Late; Low delivery", 75.21},
        {"a silence at the end", Every(60, 0, 5400), -1, -1, "Lost; Low delivery", 75.21},
        {"a silence at the start no longer than allowed", Every(60, 600, 7200), -1, -1, "Low delivery", 91.74},
        {"a sensor of two lines", {{7, 0}, {7, 7200}}, -1, -1, "Gaps", -1},
        {"a receiver silence alone fails no sensor", Every(60, 0, 7200), 3000, 4300, "Good", 100},
        {"a receiver silence within the sensor's own outage", Every(60, 0, 7200, 2400, 4800), 3000, 4300,
         "Gaps; Low delivery", 82.83},
        {"a short outage of its own beside a receiver silence", Every(60, 0, 7200, 2700, 3060), 3000, 4300,
         "Good", 95.96},
        {"repeats are counted once", repeated, -1, -1, "Good", 100},
        {"the 10th percentile is weak", weakTail, -1, -1, "Weak", 100},
        {"low battery", lowBattery, -1, -1, "Low battery", 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSurveyVerdicts verdicts = Judge(c.Lines, {}, c.ReceiverOffFrom, c.ReceiverOffTo);
        // Exactly one receiver silence when the case turns the receiver off, none otherwise.
        EXPECT_EQ(verdicts.ReceiverSilences.size(), c.ReceiverOffFrom >= 0 ? 1u : 0u);
        const TSurveySensor& sensor = SensorOf(verdicts, 7);
        EXPECT_EQ(sensor.Findings.Empty() ? std::string("Good") : sensor.Findings.Text(), c.Findings);
        if (c.Delivery < 0)
            EXPECT_EQ(sensor.DeliveryPercent, -1);
        else
            EXPECT_NEAR(sensor.DeliveryPercent, c.Delivery, 0.1);
        // The companion sensor never suffers from the receiver's silence.
        EXPECT_TRUE(SensorOf(verdicts, 1).Findings.Empty()) << SensorOf(verdicts, 1).Findings.Text();
    }
}

TEST_F(EdgeCaseTest, SurveyStartAndPeriodsFromTheDetails)
{
    TSurveyDetails details;
    details.ExpectedIDs = {1, 7, 8};
    // The receiver was on only from 0: an hour before is a receiver
    // silence, not a late start of every sensor.
    details.Start = Base - 3600;
    // Gives sensor 7 a period of 30 s.
    details.Periods = {{7, 7, 30}};
    const TSurveyVerdicts verdicts = Judge(Every(60, 0, 7200), details);
    ASSERT_EQ(verdicts.ReceiverSilences.size(), 1u);
    // The silence runs from the survey start in the details up to the first line heard.
    EXPECT_EQ(verdicts.ReceiverSilences[0], (TReceiverSilence{Base - 3600, Base}));
    EXPECT_EQ(verdicts.Start, Base - 3600);
    EXPECT_TRUE(SensorOf(verdicts, 1).Findings.Empty()) << SensorOf(verdicts, 1).Findings.Text();
    // A set period wins: every other report of 7 is missing.
    const TSurveySensor& seven = SensorOf(verdicts, 7);
    EXPECT_TRUE(seven.Period.Set);
    // At a 30 s period, 0 to 7200 s holds 241 expected reports; the hour before is a receiver
    // silence and adds none. Sensor 7 sends only 121 of them.
    EXPECT_EQ(seven.ExpectedTransmissions, 241);
    EXPECT_EQ(seven.Findings.Text(), "Low delivery");
    // Expected but never heard.
    EXPECT_EQ(FindingsByID(verdicts)[8], "Not heard");
}

TEST(SiteResultTest, RemarksAloneStillPass)
{
    struct TCase {
        const char* Name;
        bool LowBattery;
        bool Neighbour;
        bool Weak;
        TSiteResult Result;
        const char* Line;
    };
    const std::vector<TCase> cases = {
        {"all good", false, false, false, TSiteResult::Pass, "Site result: PASS"},
        {"a low battery", true, false, false, TSiteResult::PassWithRemarks,
         "Site result: PASS with remarks (low battery 1)"},
        {"a neighbour", false, true, false, TSiteResult::PassWithRemarks,
         "Site result: PASS with remarks (unexpected 1)"},
        {"a weak sensor", true, true, true, TSiteResult::Fail,
         "Site result: FAIL (1 of 2 expected sensors fail the criteria)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSurveyReception reception;
        reception.Start(600);
        for (std::int64_t t = 0; t <= 3600; t += 60) {
            // Sensor 1 reports a low battery once, at 600 s.
            reception.AddLine(1, t, 100, c.LowBattery && t == 600);
            reception.AddLine(2, t, c.Weak ? 20 : 100, false);
            if (c.Neighbour)
                reception.AddLine(99, t, 100, false);
        }
        TSurveyDetails details;
        details.ExpectedIDs = {1, 2};
        const TSurveyVerdicts verdicts = JudgeSurvey(reception, details, {});
        EXPECT_EQ(verdicts.Site, c.Result);
        // Low battery or an unexpected neighbour alone only add remarks. The weak sensor 2 fails
        // the site, and the FAIL line counts only the failing expected sensors, without the
        // remarks.
        EXPECT_EQ(SiteResultLine(verdicts), c.Line);
    }
}

TEST(RSSITallyTest, PercentilesBeforeAndAfterFolding)
{
    for (const int count : {10, 799, 801, 5000}) {
        SCOPED_TRACE(count);
        TRSSITally tally;
        for (int i = 0; i < count; ++i)
            tally.Add(i % 10 == 0 ? 20 : 100 + i % 50);
        EXPECT_EQ(tally.Count(), count);
        // One reading in ten is 20, so the 10th percentile is 20 and the 11th is the next value,
        // 101.
        EXPECT_EQ(tally.Percentile(10), 20);
        EXPECT_EQ(tally.Percentile(11), 101);
        // The 100th percentile is the largest reading: 149 once 50 readings are in, but 109 for 10
        // readings.
        EXPECT_EQ(tally.Percentile(100), count < 50 ? 100 + (count - 1) % 50 : 149);
    }
    // An empty tally gives -1.
    EXPECT_EQ(TRSSITally().Percentile(10), -1);
}

} // namespace

namespace {

// A followed file: read on as it grows, the same as read whole.
TEST(SurveyReceptionTest, ReadingOnAsTheFileGrowsGivesWhatAWholeReadGives)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string text = surveyfixture::RecordFileText();
    const std::string path = temp / "grow.crf";
    const auto judged = [](const TSurveyReception& reception) {
        TSurveyDetails details;
        details.ExpectedIDs = surveyfixture::ExpectedIDs();
        return SurveyTableCsv(JudgeSurvey(reception, details, TVerdictSettings{}));
    };
    TSurveyReception whole;
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_TRUE(ReadSurveyReception(path, 600, whole));
    const std::string expected = judged(whole);

    // Cut after a CR (its LF follows in the next part), in the middle of a
    // line (taken as a last line, so the next read starts afresh), and at
    // line ends.
    const std::size_t afterCR = text.find('\r', text.size() / 3) + 1;
    // Five bytes past a line end, inside the next line.
    const std::size_t midLine = text.find('\n', text.size() / 2) + 5;
    const std::size_t lineEnd = text.find('\n', 2 * text.size() / 3) + 1;
    for (const std::vector<std::size_t>& cuts :
         {std::vector<std::size_t>{afterCR, text.size()}, {midLine, text.size()}, {lineEnd, text.size()},
          {afterCR, midLine, lineEnd, text.size()}}) {
        SCOPED_TRACE(cuts.front());
        TSurveyReception followed;
        std::size_t written = 0;
        // Truncated first, so each run of cuts starts from an empty file.
        std::ofstream(path, std::ios::binary | std::ios::trunc).close();
        for (const std::size_t cut : cuts) {
            std::ofstream(path, std::ios::binary | std::ios::app) << text.substr(written, cut - written);
            written = cut;
            // Each onwards read takes only what was appended since the last one.
            ASSERT_TRUE(ReadSurveyReceptionOnwards(path, 600, followed));
        }
        EXPECT_EQ(followed.Lines, whole.Lines);
        EXPECT_EQ(judged(followed), expected);
    }

    // Fed by the timeline's pass over the file (as the survey report reads
    // it once): the same, whatever the timeline's own gap setting.
    TSurveyReception fed;
    fed.Start(600);
    TSurveyReceptionFeed feed(fed);
    TTimeline timeline;
    // The feed receives the lines as the timeline's pass reads the file, with the timeline's own
    // gap setting of 90.
    ASSERT_TRUE(BuildTimeline(path, TGapSettings{90, false}, {}, timeline, {}, &feed));
    EXPECT_EQ(fed.Lines, whole.Lines);
    EXPECT_EQ(timeline.Lines(), whole.Lines);
    EXPECT_EQ(judged(fed), expected);

    // Another file of the same name, shorter: read afresh.
    TSurveyReception followed;
    ASSERT_TRUE(ReadSurveyReceptionOnwards(path, 600, followed));
    const std::string shorter = text.substr(0, text.size() / 2);
    const std::string replacement = temp / "replacement.crf";
    // Cut at the last LF, so the replacement ends on a whole line.
    std::ofstream(replacement, std::ios::binary) << shorter.substr(0, shorter.rfind('\n') + 1);
    // The rename swaps in a different, shorter file under the same path while followed still holds
    // the longer file's state.
    std::filesystem::rename(replacement, path);
    ASSERT_TRUE(ReadSurveyReceptionOnwards(path, 600, followed));
    TSurveyReception half;
    ASSERT_TRUE(ReadSurveyReception(path, 600, half));
    // The onwards read starts afresh, ending with the same lines as a whole read of the shorter
    // file.
    EXPECT_EQ(followed.Lines, half.Lines);
    EXPECT_EQ(judged(followed), judged(half));
}

} // namespace
