#include "records/QuietSensors.h"
#include "records/RecordingState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TTexts = std::vector<std::string>;

namespace {

TTexts Texts(const TQuietNewsList& news)
{
    TTexts texts;
    for (const TQuietNews& item : news)
        texts.push_back(item.Text);
    return texts;
}

// The text of the one piece of news; "" for none.
std::string Text(const TQuietNewsList& news)
{
    return news.empty() ? std::string() : news.front().Text;
}

} // namespace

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
                for (const std::string& text : Texts(quiet.Heard(id, t)))
                    log.push_back(text);
            }
        }
        for (const std::string& text : Texts(quiet.Check(t)))
            log.push_back(text);
        counts.push_back(quiet.QuietCount());
    }
    // Last heard at minute 2 (1120): quiet once more than 600 s have
    // passed, at minute 13 (1780); told once only.
    EXPECT_EQ(log, (TTexts{"Sensor 148 not heard for 11 min", "Sensor 200 not heard for 11 min",
                           "Sensor 148 heard again after 14 min"}));
    const std::vector<int> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 1, 1, 1, 1, 1};
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(TQuietSensors::CountText(quiet.QuietCount()), "1 sensor quiet");
}

TEST(QuietSensors, TheGapIsExceededOnlyBeyondItsEnd)
{
    TQuietSensors quiet;
    quiet.Start(0, 600);
    EXPECT_EQ(Text(quiet.Heard(7, 100)), "");
    // Measured by the lines of the others, which the receiver goes on hearing.
    EXPECT_EQ(Text(quiet.Heard(8, 700)), "");
    EXPECT_TRUE(Texts(quiet.Check(701)).empty());
    EXPECT_EQ(Text(quiet.Heard(8, 701)), "");
    EXPECT_EQ(Texts(quiet.Check(701)), TTexts{"Sensor 7 not heard for 10 min"});
    EXPECT_TRUE(Texts(quiet.Check(1250)).empty());
    EXPECT_EQ(quiet.QuietCount(), 1);
    // A new test forgets the sensors of the last.
    quiet.Start(6000, 600);
    EXPECT_EQ(quiet.QuietCount(), 0);
    EXPECT_TRUE(Texts(quiet.Check(6600)).empty());
    EXPECT_EQ(Text(quiet.Heard(7, 6600)), "");
    quiet.Stop();
    EXPECT_EQ(Text(quiet.Heard(7, 20000)), "");
    EXPECT_TRUE(Texts(quiet.Check(20000)).empty());
}

TEST(QuietSensors, AReceiverSilenceIsOneNewsEachWayAndHoldsTheSensorsBack)
{
    // Threshold 60 s. Sensors 1 to 4 send every 10 s; 5 stops after 30 s,
    // 4 after 90 s. The receiver hears nothing from 101 to 199; from 200 on
    // sensors 1 to 3 are heard again. Looked at every second.
    TQuietSensors quiet;
    quiet.Start(0, 60);
    TTexts log;
    std::vector<TQuietKind> kinds;
    std::string statusInSilence;
    for (std::int64_t t = 0; t <= 400; ++t) {
        const bool receiverHears = t <= 100 || t >= 200;
        for (int id = 1; id <= 5; ++id) {
            const bool sends = t % 10 == 0 && receiverHears
                               && (id <= 3 || (id == 4 && t <= 90) || (id == 5 && t <= 30));
            if (!sends)
                continue;
            for (const TQuietNews& news : quiet.Heard(id, t)) {
                log.push_back(std::to_string(t) + " " + news.Text);
                kinds.push_back(news.Kind);
            }
        }
        for (const TQuietNews& news : quiet.Check(t)) {
            log.push_back(std::to_string(t) + " " + news.Text);
            kinds.push_back(news.Kind);
        }
        if (t == 170)
            statusInSilence = quiet.StatusText(t);
    }
    // 5 is quiet at the first line more than 60 s after its last; 4 is
    // judged from the receiver's return, at the first line more than 60 s
    // after it.
    EXPECT_EQ(log, (TTexts{"100 Sensor 5 not heard for 1 min", "161 Receiver heard nothing for 1 min",
                           "200 Receiver heard again after 1 min", "270 Sensor 4 not heard for 3 min"}));
    EXPECT_EQ(kinds, (std::vector<TQuietKind>{TQuietKind::SensorQuiet, TQuietKind::ReceiverQuiet,
                                              TQuietKind::ReceiverBack, TQuietKind::SensorQuiet}));
    EXPECT_EQ(statusInSilence, "Receiver heard nothing for 1 min; 1 sensor quiet");
    EXPECT_EQ(quiet.StatusText(400), "2 sensors quiet");
    const std::vector<TQuietSensor> now = quiet.QuietNow();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].ID, 4);
    EXPECT_EQ(now[0].LastHeard, 90);
    EXPECT_EQ(now[1].ID, 5);
}

TEST(QuietSensors, ANewThresholdIsTakenUpAtTheNextLook)
{
    TQuietSensors quiet;
    quiet.Start(0, 600);
    quiet.Heard(1, 0);
    quiet.Heard(2, 100);
    EXPECT_TRUE(quiet.Check(120).empty());
    quiet.SetThreshold(110);
    quiet.Heard(2, 111);
    EXPECT_EQ(Texts(quiet.Check(121)), TTexts{"Sensor 1 not heard for 2 min"});
    // Nothing at all for longer than the new threshold: the receiver, once.
    EXPECT_TRUE(quiet.Check(221).empty());
    EXPECT_EQ(Texts(quiet.Check(222)), TTexts{"Receiver heard nothing for 1 min"});
    EXPECT_TRUE(quiet.Check(5000).empty());
    EXPECT_TRUE(quiet.ReceiverQuiet());
    EXPECT_EQ(quiet.StatusText(311), "Receiver heard nothing for 3 min; 1 sensor quiet");
    // Heard again: the receiver first, then the sensor.
    EXPECT_EQ(Texts(quiet.Heard(1, 5000)), (TTexts{"Receiver heard again after 81 min",
                                                   "Sensor 1 heard again after 83 min"}));
    EXPECT_FALSE(quiet.ReceiverQuiet());
}

TEST(QuietSensors, NothingHeardSinceTheStartIsTheReceiverSilent)
{
    TQuietSensors quiet;
    quiet.SetExpectedIDs({7});
    quiet.Start(1000, 60);
    EXPECT_EQ(Texts(quiet.Check(1061)), TTexts{"Receiver heard nothing for 1 min since the test started"});
    EXPECT_EQ(quiet.QuietCount(), 0);
    quiet.Stop();
    EXPECT_FALSE(quiet.ReceiverQuiet());
    EXPECT_EQ(quiet.StatusText(2000), "");
}

TEST(QuietSensors, ExpectedSensorsCountFromTheStartUntilFirstHeard)
{
    TQuietSensors quiet;
    quiet.SetExpectedIDs({12, 3, 12});
    EXPECT_EQ(quiet.ExpectedIDs(), (std::vector<std::int32_t>{3, 12}));
    quiet.Start(0, 60);
    EXPECT_EQ(Text(quiet.Heard(3, 10)), "");
    EXPECT_EQ(Text(quiet.Heard(3, 61)), "");
    EXPECT_EQ(Texts(quiet.Check(61)), TTexts{"Sensor 12 not heard for 1 min since the test started"});
    EXPECT_EQ(Text(quiet.Heard(12, 130)), "Sensor 12 heard for the first time, 2 min into the test");
    EXPECT_EQ(Texts(quiet.Check(130)), TTexts{"Sensor 3 not heard for 1 min"});
    // A list given during the test counts from the last look.
    quiet.SetExpectedIDs({3, 40});
    quiet.Heard(12, 190);
    EXPECT_TRUE(Texts(quiet.Check(190)).empty());
    quiet.Heard(12, 191);
    EXPECT_EQ(Texts(quiet.Check(191)), TTexts{"Sensor 40 not heard for 1 min since the test started"});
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
    EXPECT_EQ(TQuietSensors::CountText(0), "");
    EXPECT_EQ(TQuietSensors::CountText(1), "1 sensor quiet");
    EXPECT_EQ(TQuietSensors::CountText(3), "3 sensors quiet");
}

TEST(QuietSensors, AnOlderRecordDoesNotMakeASensorYounger)
{
    TQuietSensors quiet;
    quiet.Start(0, 100);
    quiet.Heard(1, 500);
    quiet.Heard(1, 450); // the clock was set back
    quiet.Heard(2, 600); // the receiver hears others
    EXPECT_TRUE(Texts(quiet.Check(600)).empty());
    quiet.Heard(2, 601);
    EXPECT_EQ(Texts(quiet.Check(601)), TTexts{"Sensor 1 not heard for 1 min"});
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
    state.LastLine = EncodeDateTime(2026, 12, 14, 14, 5, 9);
    state.ReceiverLost = "Receiver lost on COM9: gone";
    state.WritesFailing = "Recording is failing (No space left on device)";
    EXPECT_EQ(RecordingStateText(state),
              "Recording to /home/tech/Documents/Telmora/site.crf - 1234 lines recorded, the last at "
              "14:05:09; "
              "Receiver lost on COM9: gone; Recording is failing (No space left on device)");
}
