/*
 * Tests the recent-files list kept in section [RecentFiles] of tm.ini. AddRecentFile puts a name
 * at the head, removes any earlier entry of it and keeps at most eight, while ReadRecentFiles
 * returns them newest first. A hand-written file shows that keys File1 to File8 are read in order
 * with empty values and repeats dropped, and that other sections are kept byte for byte.
 */
#include "testing/TempFolder.h"
#include "analysis/RecentFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using TFiles = std::vector<std::string>;

class RecentFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.IsValid()); }

    TTempFolder temp{"telmora-recent"};
    // Built from temp, so it must stay declared after temp.
    const std::string settings = temp.Path() + "/tm.ini";
};

TEST_F(RecentFilesTest, NewestFirstWithoutRepeatsAndNoMoreThanEight)
{
    EXPECT_EQ(ReadRecentFiles(settings), TFiles{});

    AddRecentFile(settings, "/r/a.crf");
    AddRecentFile(settings, "/r/b b.crf");
    EXPECT_EQ(ReadRecentFiles(settings), (TFiles{"/r/b b.crf", "/r/a.crf"}));

    // Opening a listed file again moves it to the head, not in twice.
    AddRecentFile(settings, "/r/a.crf");
    EXPECT_EQ(ReadRecentFiles(settings), (TFiles{"/r/a.crf", "/r/b b.crf"}));

    // This makes eleven names in all, so only the eight newest, 9 down to 2, remain.
    for (int i = 1; i <= 9; ++i)
        AddRecentFile(settings, "/r/" + std::to_string(i) + ".crf");
    EXPECT_EQ(ReadRecentFiles(settings),
              (TFiles{"/r/9.crf", "/r/8.crf", "/r/7.crf", "/r/6.crf", "/r/5.crf", "/r/4.crf",
                      "/r/3.crf", "/r/2.crf"}));

    // An empty name is no file.
    AddRecentFile(settings, "");
    EXPECT_EQ(ReadRecentFiles(settings).front(), "/r/9.crf");
}

TEST_F(RecentFilesTest, ReadsAHandEditedListAndKeepsOtherSettings)
{
    std::ofstream(settings, std::ios::binary)
        << "[Comms]\r\nPort=4\r\n[RecentFiles]\r\nFile1=/r/x.crf\r\nFile2=\r\n"
        << "File3=/r/x.crf\r\nFile5=/r/y.crf\r\nFile9=/r/z.crf\r\n";
    // Gaps and repeats are skipped; keys beyond File8 are not the list's.
    EXPECT_EQ(ReadRecentFiles(settings), (TFiles{"/r/x.crf", "/r/y.crf"}));

    AddRecentFile(settings, "/r/y.crf");
    EXPECT_EQ(ReadRecentFiles(settings), (TFiles{"/r/y.crf", "/r/x.crf"}));
    const std::string text = ReadFileBytes(settings);
    // Rewriting the list leaves section [Comms] and its CR LF endings unchanged.
    EXPECT_NE(text.find("[Comms]\r\nPort=4\r\n"), std::string::npos) << text;
}

} // namespace
