// The verdicts judged against surveys whose truth is known: made up by
// telmora-sim's survey generator, written as record files and read back
// as every program reads them.

#include "testing/TempFolder.h"

#include "analysis/Verdicts.h"
#include "tools/sim/SurveyGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace {

struct TJudged {
    TSimulatedSurvey Truth;
    TSurveyVerdicts Verdicts;
};

TJudged JudgeSimulated(const TSurveySimOptions& options)
{
    TTempFolder temp;
    EXPECT_TRUE(temp.IsValid());
    const std::string file = temp / "site.crf";
    TJudged judged;
    judged.Truth = SimulateSurvey(options);
    WriteSimulatedSurvey(file, judged.Truth, options);
    const TSurveyDetails details = ReadSurveyDetails(SurveyDetailsFileName(file));
    EXPECT_EQ(details.ExpectedIDs, judged.Truth.ExpectedIDs);
    judged.Verdicts = JudgeRecordFile(file, details, TVerdictSettings{});
    return judged;
}

bool Planted(const TSimulatedSensor& sensor, const std::string& fault)
{
    return std::find(sensor.Faults.begin(), sensor.Faults.end(), fault) != sensor.Faults.end();
}

class SurveyTruthTest : public ::testing::TestWithParam<TSurveySimOptions> {};

TEST_P(SurveyTruthTest, VerdictsFindWhatWasPlantedAndNothingElse)
{
    const TJudged judged = JudgeSimulated(GetParam());
    const TSurveyVerdicts& verdicts = judged.Verdicts;
    std::map<std::int32_t, const TSurveySensor*> byID;
    for (const TSurveySensor& sensor : verdicts.Sensors)
        byID[sensor.SensorID] = &sensor;

    // The receiver silence is found where it was made, give or take the
    // lines heard just before and after it.
    ASSERT_EQ(verdicts.ReceiverSilences.size(), 1u);
    EXPECT_NEAR(static_cast<double>(verdicts.ReceiverSilences[0].From), static_cast<double>(judged.Truth.SilenceFrom), 30);
    EXPECT_NEAR(static_cast<double>(verdicts.ReceiverSilences[0].To), static_cast<double>(judged.Truth.SilenceTo), 30);

    int steady = 0;
    for (const TSimulatedSensor& truth : judged.Truth.Sensors) {
        SCOPED_TRACE("sensor " + std::to_string(truth.ID) + " planted: "
                     + (truth.Faults.empty() ? std::string("none") : truth.Faults.front()));
        ASSERT_TRUE(byID.count(truth.ID));
        const TSurveySensor& judgedSensor = *byID[truth.ID];
        const TFindings& found = judgedSensor.Findings;
        // Every planted fault is found.
        for (const std::string& fault : truth.Faults) {
            bool has = false;
            for (const TFinding finding : found.List())
                has = has || fault == FindingText(finding);
            EXPECT_TRUE(has) << fault << " not found; found: " << found.Text();
        }
        if (!truth.Faults.empty())
            continue;
        // A steady sensor, the receiver silence notwithstanding: its period
        // found, its delivery within a few points of the truth (or one
        // transmission's worth, for a sensor heard a few dozen times), and
        // good unless chance losses truly brought it below the criteria.
        ++steady;
        ASSERT_TRUE(judgedSensor.Period.Known());
        EXPECT_NEAR(judgedSensor.Period.Seconds, truth.PeriodSeconds, truth.PeriodSeconds * 0.02);
        const double delivered = 100.0 * static_cast<double>(truth.Heard) / static_cast<double>(truth.SentOutsideSilence);
        const double resolution = std::max(3.0, 100.0 / static_cast<double>(truth.SentOutsideSilence));
        EXPECT_NEAR(judgedSensor.DeliveryPercent, delivered, resolution);
        if (delivered >= TVerdictSettings{}.MinDeliveryPercent)
            EXPECT_TRUE(found.Empty()) << found.Text() << ", delivered " << delivered << " %";
        else
            EXPECT_EQ(found.Text(), "Low delivery");
    }
    EXPECT_GT(steady, 0);

    // Lossy sensors that truly lost more than the criteria allow.
    for (const TSimulatedSensor& truth : judged.Truth.Sensors) {
        if (!Planted(truth, "Low delivery"))
            continue;
        const double delivered = 100.0 * static_cast<double>(truth.Heard) / static_cast<double>(truth.SentOutsideSilence);
        EXPECT_NEAR(byID[truth.ID]->DeliveryPercent, delivered, 3.0) << truth.ID;
    }
    EXPECT_EQ(verdicts.Site, TSiteResult::Fail);
    EXPECT_EQ(verdicts.Counts.HeardOfExpected + verdicts.Counts.NotHeard, verdicts.Counts.Expected);
    EXPECT_EQ(verdicts.Counts.Good + verdicts.Counts.WithFindings, verdicts.Counts.HeardOfExpected);
}

INSTANTIATE_TEST_SUITE_P(Surveys, SurveyTruthTest,
                         ::testing::Values(TSurveySimOptions{16, 150, 1}, TSurveySimOptions{16, 150, 7},
                                           TSurveySimOptions{8, 60, 42}, TSurveySimOptions{24, 300, 2026}),
                         [](const ::testing::TestParamInfo<TSurveySimOptions>& info) {
                             return std::to_string(static_cast<int>(info.param.Hours)) + "h_"
                                    + std::to_string(info.param.Sensors) + "sensors_seed"
                                    + std::to_string(info.param.Seed);
                         });

TEST(SurveyGeneratorTest, SameSeedSameSurveyAndTheTruthAddsUp)
{
    const TSurveySimOptions options{4, 30, 11};
    const TSimulatedSurvey a = SimulateSurvey(options);
    const TSimulatedSurvey b = SimulateSurvey(options);
    EXPECT_EQ(a.Lines, b.Lines);
    EXPECT_NE(SimulateSurvey({4, 30, 12}).Lines, a.Lines);
    std::int64_t heard = 0;
    for (const TSimulatedSensor& sensor : a.Sensors) {
        EXPECT_LE(sensor.Heard, sensor.SentOutsideSilence);
        EXPECT_LE(sensor.SentOutsideSilence, sensor.Sent);
        heard += sensor.Heard;
    }
    // Each transmission heard is a line, and some are heard twice.
    EXPECT_GT(static_cast<std::int64_t>(a.Lines.size()), heard);
    EXPECT_LT(static_cast<std::int64_t>(a.Lines.size()), heard * 13 / 10);
}

} // namespace
