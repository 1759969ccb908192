/*
 * Checks reading, writing and applying the gap settings in tm.ini, and the parsing of gap and
 * on/off option text. A lowercase [signalstrength] header is found when reading and rewritten in
 * place, and applying settings sets the GapSeconds and IgnoreRepeatedSignals globals.
 */
#include "testing/TempFolder.h"
#include "analysis/GapSettings.h"
#include "analysis/SensorSummaries.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(GapSettingsTest, StoredValuesDefaultsAndRoundTrip)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string path = temp.Path() + "/tm.ini";

    const TGapSettings missing = ReadGapSettings(path);
    // No file: a 600-second gap with repeats ignored.
    EXPECT_EQ(missing.GapSeconds, 600);
    EXPECT_TRUE(missing.IgnoreRepeats);

    // Stored values are taken as they stand, also outside the dialog's range.
    std::ofstream(path, std::ios::binary) << "[signalstrength]\r\nGapIntervalSecs=40000\r\n"
                                          << "IgnoreRepeats=0\r\n";
    const TGapSettings stored = ReadGapSettings(path);
    EXPECT_EQ(stored.GapSeconds, 40000);
    EXPECT_FALSE(stored.IgnoreRepeats);

    WriteGapSettings(path, TGapSettings{30, true});
    // The existing lowercase header is kept and both keys are replaced in place.
    EXPECT_EQ(ReadFileBytes(path),
              "[signalstrength]\r\nGapIntervalSecs=30\r\nIgnoreRepeats=1\r\n");

    ApplyGapSettings(ReadGapSettings(path));
    EXPECT_EQ(GapSeconds, 30);
    EXPECT_TRUE(IgnoreRepeatedSignals);
    // Defaults go back into the globals so they do not carry into later tests.
    ApplyGapSettings(TGapSettings{});
}

TEST(GapSettingsTest, OptionValues)
{
    struct Case {
        const char* text;
        bool accepted;
        std::int32_t seconds;
    };
    // Only whole numbers 1 to 30000 are accepted; a refused text leaves the output at its prior 7.
    for (const Case& c : {Case{"1", true, 1}, Case{"30000", true, 30000}, Case{"0", false, 7},
                          Case{"30001", false, 7}, Case{"-5", false, 7}, Case{"12s", false, 7},
                          Case{"", false, 7}}) {
        std::int32_t seconds = 7;
        EXPECT_EQ(ParseGapSeconds(c.text, seconds), c.accepted) << c.text;
        EXPECT_EQ(seconds, c.seconds) << c.text;
    }
    bool value = false;
    EXPECT_TRUE(ParseOnOff("on", value));
    EXPECT_TRUE(value);
    EXPECT_TRUE(ParseOnOff("off", value));
    EXPECT_FALSE(value);
    // An unknown word is refused and leaves the value false from the call before.
    EXPECT_FALSE(ParseOnOff("yes", value));
    EXPECT_FALSE(value);
}

} // namespace
