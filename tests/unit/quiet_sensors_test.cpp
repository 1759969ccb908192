#include "records/QuietSensors.h"
#include "records/RecordingState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TTexts = std::vector<std::string>;

TEST(QuietSensors, TwoSensorsGoQuietOneComesBack)
{
    // Gap 600 s; sensors 5, 148 and 200 send every minute until 148 and 200
    // fall silent after minute 2; 148 is heard again at minute 16.
    TQuietSensors quiet;
    quiet.Start(1000, 600);
    TTexts log;
    std::vector<int> counts;
    for (std::int64_t t = 1000; t <= 1000 + 20 * 60; t += 60) {
        const std::int64_t minute = (t - 1000) / 60;
        for (int id : {5, 148, 200}) {
            const bool sends = id == 5 || minute <= 2 || (id == 148 && minute >= 16);
            if (sends) {
                if (std::string text = quiet.Heard(id, t); !text.empty())
                    log.push_back(text);
            }
        }
        for (const std::string& text : quiet.Check(t))
            log.push_back(text);
        counts.push_back(quiet.QuietCount());
    }
    // Last heard at minute 2 (1120): quiet once more than 600 s have
    // passed, at minute 13 (1780); told once only.
    EXPECT_EQ(log, (TTexts{"Sensor 148 not heard for 11 min", "Sensor 200 not heard for 11 min",
                           "Sensor 148 heard again after 14 min"}));
    const std::vector<int> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 1, 1, 1, 1, 1};
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(TQuietSensors::StatusText(quiet.QuietCount()), "1 sensor quiet");
}

TEST(QuietSensors, TheGapIsExceededOnlyBeyondItsEnd)
{
    TQuietSensors quiet;
    quiet.Start(0, 600);
    EXPECT_EQ(quiet.Heard(7, 100), "");
    EXPECT_TRUE(quiet.Check(700).empty());
    EXPECT_EQ(quiet.Check(701), TTexts{"Sensor 7 not heard for 10 min"});
    EXPECT_TRUE(quiet.Check(5000).empty());
    EXPECT_EQ(quiet.QuietCount(), 1);
    // A new test forgets the sensors of the last.
    quiet.Start(6000, 600);
    EXPECT_EQ(quiet.QuietCount(), 0);
    EXPECT_TRUE(quiet.Check(9000).empty());
    EXPECT_EQ(quiet.Heard(7, 9000), "");
    quiet.Stop();
    EXPECT_EQ(quiet.Heard(7, 20000), "");
    EXPECT_TRUE(quiet.Check(20000).empty());
}

TEST(QuietSensors, ExpectedSensorsCountFromTheStartUntilFirstHeard)
{
    TQuietSensors quiet;
    quiet.SetExpectedIDs({12, 3, 12});
    EXPECT_EQ(quiet.ExpectedIDs(), (std::vector<std::int32_t>{3, 12}));
    quiet.Start(0, 60);
    EXPECT_EQ(quiet.Heard(3, 10), "");
    EXPECT_EQ(quiet.Check(61), TTexts{"Sensor 12 not heard for 1 min since the test started"});
    EXPECT_EQ(quiet.Heard(12, 130), "Sensor 12 heard for the first time, 2 min into the test");
    EXPECT_EQ(quiet.Check(71), TTexts{"Sensor 3 not heard for 1 min"});
    // A list given during the test counts from the last look.
    quiet.SetExpectedIDs({3, 40});
    EXPECT_TRUE(quiet.Check(131).empty());
    EXPECT_EQ(quiet.Check(132), TTexts{"Sensor 40 not heard for 1 min since the test started"});
    EXPECT_EQ(quiet.QuietCount(), 2); // 3 and 40
    // Dropped from the list without ever being heard: no longer counted.
    quiet.SetExpectedIDs({3});
    EXPECT_EQ(quiet.QuietCount(), 1);
}

TEST(QuietSensors, TextsOfSpansAndCounts)
{
    struct TCase {
        std::int64_t Seconds;
        const char* Text;
    };
    for (const TCase& c : {TCase{-5, "0 s"}, TCase{45, "45 s"}, TCase{60, "1 min"},
                           TCase{719, "11 min"}, TCase{599 * 60 + 59, "599 min"},
                           TCase{600 * 60, "10 h 0 min"}, TCase{11 * 3600 + 5 * 60, "11 h 5 min"}})
        EXPECT_EQ(QuietSpanText(c.Seconds), c.Text) << c.Seconds;
    EXPECT_EQ(TQuietSensors::StatusText(0), "");
    EXPECT_EQ(TQuietSensors::StatusText(1), "1 sensor quiet");
    EXPECT_EQ(TQuietSensors::StatusText(3), "3 sensors quiet");
}

TEST(QuietSensors, AnOlderRecordDoesNotMakeASensorYounger)
{
    TQuietSensors quiet;
    quiet.Start(0, 100);
    quiet.Heard(1, 500);
    quiet.Heard(1, 450); // the clock was set back
    EXPECT_TRUE(quiet.Check(600).empty());
    EXPECT_EQ(quiet.Check(601), TTexts{"Sensor 1 not heard for 1 min"});
}

TEST(RecordingState, OneLineSaysFileCountAndWhatIsWrong)
{
    TRecordingState state;
    EXPECT_EQ(RecordingStateText(state), "No test in progress");
    state.Recording = true;
    state.FileName = "/home/tech/Documents/Telmora/site.crf";
    state.LinesRecorded = 1;
    EXPECT_EQ(RecordingStateText(state),
              "Recording to /home/tech/Documents/Telmora/site.crf - 1 line recorded");
    state.LinesRecorded = 1234;
    state.ReceiverLost = "Receiver lost on COM9: gone";
    state.WritesFailing = "Recording is failing (No space left on device)";
    EXPECT_EQ(RecordingStateText(state),
              "Recording to /home/tech/Documents/Telmora/site.crf - 1234 lines recorded; "
              "Receiver lost on COM9: gone; Recording is failing (No space left on device)");
}
