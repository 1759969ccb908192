#include "testing/LoadedSummaries.h"
#include "testing/SurveyFixture.h"
#include "testing/TempFolder.h"

#include "analysis/ReportTable.h"
#include "analysis/SensorSummaries.h"
#include "analysis/VerdictSettings.h"
#include "analysis/Verdicts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace {

class VerdictsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.IsValid());
        ApplyGapSettings(TGapSettings{});
        FRecordFile = FTemp.Write("site.crf", surveyfixture::RecordFileText());
        ResetDataSpan();
        ASSERT_TRUE(LoadRecordFile(FRecordFile));
    }
    void TearDown() override
    {
        ClearSensorSummaries();
        ResetDataSpan();
    }

    static TSurveyVerdicts Judge(const std::vector<std::int32_t>& expected,
                                 TVerdictSettings thresholds = {})
    {
        TVerdictRules rules;
        rules.GapSeconds = GapSeconds;
        rules.Thresholds = thresholds;
        return JudgeSurvey(SortedReportRows(0, true), expected, LastRecordTime(), rules);
    }

    static std::map<std::int32_t, std::string> ByID(const TSurveyVerdicts& verdicts)
    {
        std::map<std::int32_t, std::string> result;
        for (const TSurveySensor& sensor : verdicts.Sensors)
            result[sensor.SensorID] = VerdictText(sensor.Verdict);
        return result;
    }

    TTempFolder FTemp;
    std::string FRecordFile;
};

TEST_F(VerdictsTest, FixtureSurveyGivesOneSensorOfEveryVerdict)
{
    const TSurveyVerdicts verdicts = Judge(surveyfixture::ExpectedIDs());
    const std::map<std::int32_t, std::string> expected = {
        {101, "Not heard"}, {102, "Lost"}, {103, "Gaps"},
        {104, "Weak"},      {105, "Good"}, {200, "Unexpected"},
    };
    EXPECT_EQ(ByID(verdicts), expected);
    // The never heard sensor has no summary and stands after those heard.
    ASSERT_EQ(verdicts.Sensors.size(), 6u);
    EXPECT_EQ(verdicts.Sensors.back().SensorID, 101);
    EXPECT_EQ(verdicts.Sensors.back().Summary, nullptr);

    TVerdictCounts counts;
    counts.Expected = 5;
    counts.Heard = 5;
    counts.NotHeard = 1;
    counts.Lost = 1;
    counts.Gaps = 1;
    counts.Weak = 1;
    counts.Good = 1;
    counts.Unexpected = 1;
    EXPECT_EQ(verdicts.Counts, counts);
    EXPECT_EQ(VerdictSummaryLine(verdicts.Counts, verdicts.HaveExpectedList),
              "Sensors expected 5, heard 5, not heard 1, lost 1, with gaps 1, weak 1, good 1, "
              "unexpected 1");

    // Worst first, the good and the unexpected left out.
    std::vector<std::int32_t> attention;
    for (const TSurveySensor& sensor : SensorsNeedingAttention(verdicts))
        attention.push_back(sensor.SensorID);
    EXPECT_EQ(attention, (std::vector<std::int32_t>{101, 102, 103, 104}));
}

TEST_F(VerdictsTest, WithoutExpectedListEverySensorIsJudgedOnItsFigures)
{
    const TSurveyVerdicts verdicts = Judge({});
    EXPECT_FALSE(verdicts.HaveExpectedList);
    const std::map<std::int32_t, std::string> expected = {
        {102, "Lost"}, {103, "Gaps"}, {104, "Weak"}, {105, "Good"}, {200, "Good"},
    };
    EXPECT_EQ(ByID(verdicts), expected);
    EXPECT_EQ(VerdictSummaryLine(verdicts.Counts, false),
              "Sensors expected: no list, heard 5, lost 1, with gaps 1, weak 1, good 2");
}

TEST_F(VerdictsTest, ThresholdsAndGapSettingMoveTheVerdicts)
{
    struct TCase {
        const char* Name;
        std::int32_t GapSeconds;
        TVerdictSettings Thresholds;
        std::map<std::int32_t, std::string> Verdicts;
    };
    const std::vector<TCase> cases = {
        // RSSI 30 is no longer below the threshold; exactly at it is not weak.
        {"weak threshold 30", 600, {30, 0},
         {{102, "Lost"}, {103, "Gaps"}, {104, "Good"}, {105, "Good"}}},
        {"weak threshold 31", 600, {31, 0},
         {{102, "Lost"}, {103, "Gaps"}, {104, "Weak"}, {105, "Good"}}},
        // One gap allowed: sensor 103 is judged on its RSSI.
        {"one gap allowed", 600, {50, 1},
         {{102, "Lost"}, {103, "Good"}, {104, "Weak"}, {105, "Good"}}},
        // Sensor 102 was silent for 1800 s at the end: lost below that,
        // and a lost sensor is lost whatever its RSSI.
        {"gap 1800", 1800, {200, 0},
         {{102, "Weak"}, {103, "Weak"}, {104, "Weak"}, {105, "Weak"}}},
        {"gap 1799", 1799, {200, 0},
         {{102, "Lost"}, {103, "Weak"}, {104, "Weak"}, {105, "Weak"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ApplyGapSettings(TGapSettings{c.GapSeconds, true});
        ResetDataSpan();
        ASSERT_TRUE(LoadRecordFile(FRecordFile));
        std::map<std::int32_t, std::string> got = ByID(Judge({101, 102, 103, 104, 105}, c.Thresholds));
        got.erase(101);
        got.erase(200);
        EXPECT_EQ(got, c.Verdicts);
    }
}

TEST_F(VerdictsTest, SortingByVerdictDescendingPutsTheWorstFirst)
{
    const TSurveyVerdicts verdicts = Judge(surveyfixture::ExpectedIDs());
    std::vector<std::int32_t> ids;
    for (const TSurveySensor& s : SortedSurveySensors(verdicts.Sensors, TSurveyColumn::Verdict, false))
        ids.push_back(s.SensorID);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{101, 102, 103, 104, 105, 200}));
    ids.clear();
    for (const TSurveySensor& s : SortedSurveySensors(verdicts.Sensors, TSurveyColumn::Verdict, true))
        ids.push_back(s.SensorID);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{200, 105, 104, 103, 102, 101}));
    // By last heard: never heard first, then the lost sensor, then the
    // others (all heard at the end) by ID.
    ids.clear();
    const auto byTime = SortedSurveySensors(verdicts.Sensors, TSurveyColumn::LastHeard, true);
    for (const TSurveySensor& s : byTime)
        ids.push_back(s.SensorID);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{101, 102, 103, 104, 105, 200}));
    EXPECT_EQ(LastHeardText(byTime.front(), "hh:mm:ss"), "Never");
    EXPECT_EQ(LastHeardText(byTime[1], "hh:mm:ss"), "14:37:09");
}

TEST(VerdictSettingsTest, DefaultsLimitsAndRoundTrip)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string path = temp / "tm.ini";
    EXPECT_EQ(ReadVerdictSettings(path), (TVerdictSettings{50, 0}));
    // Outside the limits or no number: the default, not a threshold that
    // would judge every sensor weak.
    std::ofstream(path, std::ios::binary) << "[Verdicts]\r\nWeakRSSI=500\r\nGapsAllowed=-1\r\n";
    EXPECT_EQ(ReadVerdictSettings(path), (TVerdictSettings{50, 0}));
    std::ofstream(path, std::ios::binary) << "[verdicts]\r\nWeakRSSI=abc\r\nGapsAllowed=3\r\n";
    EXPECT_EQ(ReadVerdictSettings(path), (TVerdictSettings{50, 3}));
    WriteVerdictSettings(path, TVerdictSettings{199, 0});
    EXPECT_EQ(ReadVerdictSettings(path), (TVerdictSettings{199, 0}));
    EXPECT_EQ(ReadFileBytes(path), "[verdicts]\r\nWeakRSSI=199\r\nGapsAllowed=0\r\n");
}

TEST(VerdictRulesTest, RuleTextsNameTheSettingsUsed)
{
    TVerdictRules rules;
    rules.GapSeconds = 900;
    rules.Thresholds = {45, 2};
    const std::vector<std::string> texts = VerdictRuleTexts(rules);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[1], "Lost: not heard for more than 900 s before the end of the data");
    EXPECT_EQ(texts[2], "Gaps: more than 2 gaps (900 s or more between two transmissions)");
    EXPECT_EQ(texts[3], "Weak: RSSI average below 45");
}

} // namespace
