/*
 * Tests the stored follow flag, the quiet threshold and the quiet check on a sensor summary, plus
 * the file stamp used to notice a changed file. Each settings test writes a fresh tm.ini in a
 * temporary folder and reads it back through the functions under test, so the expected bytes show
 * the exact section, key and CRLF layout written. The stamp test shows that equal size alone does
 * not make two stamps equal.
 */
#include "testing/TempFolder.h"
#include "analysis/FollowSettings.h"
#include "support/FileStamp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

namespace {

TEST(FollowSettingsTest, DefaultStoredValueAndRoundTrip)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string path = temp / "tm.ini";
    // With no file yet, the follow flag reads as off.
    EXPECT_FALSE(ReadFollowSetting(path));

    WriteFollowSetting(path, true);
    // A fresh file gets a [Report] section with CRLF breaks and 1 for true.
    EXPECT_EQ(ReadFileBytes(path), "[Report]\r\nFollow=1\r\n");
    EXPECT_TRUE(ReadFollowSetting(path));
    WriteFollowSetting(path, false);
    EXPECT_FALSE(ReadFollowSetting(path));

    // Other settings in the file stay as they are.
    std::ofstream(path, std::ios::binary) << "[Comms]\r\nPort=4\r\n";
    WriteFollowSetting(path, true);
    // The new section follows one blank line after the existing [Comms] section.
    EXPECT_EQ(ReadFileBytes(path), "[Comms]\r\nPort=4\r\n\r\n[Report]\r\nFollow=1\r\n");
}

TEST(FollowSettingsTest, QuietSensors)
{
    TSensorSummaryRecord heard;
    heard.Transmissions = 3;
    heard.LastTime = 1000;
    struct Case {
        std::int32_t reference;
        std::int32_t gap;
        bool quiet;
    };
    // Quiet means reference minus LastTime is strictly above the gap: 1600-1000=600 is not quiet,
    // 1601 gives 601 which is, 1031 against a gap of 30 gives 31 which is. A reference at or
    // before LastTime is never quiet.
    for (const Case& c : {Case{1600, 600, false}, Case{1601, 600, true}, Case{1000, 600, false},
                          Case{900, 600, false}, Case{1031, 30, true}, Case{1030, 30, false}}) {
        EXPECT_EQ(SensorIsQuiet(heard, c.reference, c.gap), c.quiet)
            << c.reference << " gap " << c.gap;
    }
    // Far apart times do not wrap round.
    TSensorSummaryRecord early = heard;
    early.LastTime = std::numeric_limits<std::int32_t>::min();
    // max minus min is 2^32 - 1, too large for int32; the expected true needs it taken as that
    // positive distance.
    EXPECT_TRUE(SensorIsQuiet(early, std::numeric_limits<std::int32_t>::max(), 600));
    TSensorSummaryRecord late = heard;
    late.LastTime = std::numeric_limits<std::int32_t>::max();
    // The reverse order is a huge negative distance and must stay not quiet.
    EXPECT_FALSE(SensorIsQuiet(late, std::numeric_limits<std::int32_t>::min(), 600));
    // Nothing heard yet: nothing has gone quiet.
    TSensorSummaryRecord fresh;
    fresh.LastTime = 0;
    // The 5000-second distance is well past the gap of 600, so only the unset LastTime keeps this
    // false.
    EXPECT_FALSE(SensorIsQuiet(fresh, 5000, 600));
}

TEST(FollowSettingsTest, QuietThresholdStoredOrTheGap)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string path = temp / "tm.ini";
    struct Case {
        const char* content;
        std::int32_t seconds;
    };
    // QuietSecs under [Report] wins, else GapIntervalSecs under [SignalStrength], else 600. An
    // unreadable QuietSecs gives 600 here. Results are held to 1..30000, so 0 and -5 give 1 and
    // 99999 gives 30000.
    for (const Case& c : {Case{"", 600}, Case{"[SignalStrength]\r\nGapIntervalSecs=120\r\n", 120},
                          Case{"[SignalStrength]\r\nGapIntervalSecs=120\r\n[Report]\r\nQuietSecs=45\r\n", 45},
                          Case{"[Report]\r\nQuietSecs=soon\r\n", 600},
                          Case{"[Report]\r\nQuietSecs=0\r\n", 1},
                          Case{"[Report]\r\nQuietSecs=99999\r\n", 30000},
                          Case{"[SignalStrength]\r\nGapIntervalSecs=-5\r\n", 1}}) {
        // trunc drops the previous case's bytes, so each case sees only its own content.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_EQ(ReadQuietSeconds(path), c.seconds) << c.content;
    }
    WriteQuietSeconds(path, 90);
    EXPECT_EQ(ReadQuietSeconds(path), 90);
    // find is used because the file still holds the last case's [SignalStrength] lines.
    EXPECT_NE(ReadFileBytes(path).find("[Report]\r\nQuietSecs=90\r\n"), std::string::npos);
}

TEST(FileStampTest, ChangesWhenTheFileDoes)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string path = temp / "a.crf";
    const TFileStamp missing = ReadFileStamp(path);
    EXPECT_FALSE(missing.Exists);
    // Two stamps of a missing file compare equal, so a file that stays absent does not look
    // changed.
    EXPECT_EQ(missing, ReadFileStamp(path));

    std::ofstream(path, std::ios::binary) << "1,2,3\n";
    const TFileStamp first = ReadFileStamp(path);
    EXPECT_TRUE(first.Exists);
    EXPECT_EQ(first.Size, 6u);
    EXPECT_EQ(first, ReadFileStamp(path));

    std::ofstream(path, std::ios::binary | std::ios::app) << "4,5,6\n";
    const TFileStamp grown = ReadFileStamp(path);
    EXPECT_EQ(grown.Size, 12u);
    EXPECT_NE(grown, first);

    // Replaced by another file of the same size.
    const std::string other = temp / "b.crf";
    std::ofstream(other, std::ios::binary) << "7,8,9\n1,2,3\n";
    // The renamed file's 12 bytes match grown.Size, so only something besides size can make the
    // stamps differ.
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    const TFileStamp replaced = ReadFileStamp(path);
    EXPECT_EQ(replaced.Size, grown.Size);
    EXPECT_NE(replaced, grown);
}

} // namespace
