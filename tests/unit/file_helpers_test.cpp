/*
 * Tests SaveLinesToFile, FindFilesByMask and DeleteFilesByMask on a real temporary folder.
 * SaveLinesToFile joins lines with CR LF and puts no break after the last line. It replaces any
 * older content, keeps the file's permission bits, and retries failed attempts through the waits
 * that TInstantRetries counts. FindFilesByMask returns the bare names of ordinary files that match
 * a wildcard. DeleteFilesByMask removes only matching ordinary files it may write.
 */
#include "testing/InstantRetries.h"
#include "testing/TempFolder.h"
#include "support/KestrixBasicLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FileHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsValid());
    }

    // Builds a path inside the temporary folder, which is the form SaveLinesToFile and the mask
    // functions are given.
    std::string In(const std::string& name) const { return folder + "/" + name; }
    void Touch(const std::string& name, const std::string& bytes = "x") const
    {
        // Replaces the whole file with bytes; the default "x" is for tests that only need the file
        // to exist.
        std::ofstream(In(name), std::ios::binary) << bytes;
    }
    static std::string Content(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The tests do not rely on the order in which FindFilesByMask lists names, so lists are
    // compared after sorting.
    static TStringList Sorted(TStringList list)
    {
        std::sort(list.begin(), list.end());
        return list;
    }

    TTempFolder temp{"telmora-files"};
    // temp is declared before folder, so it is built first and Path() is ready when folder is
    // initialised.
    const std::string folder = temp.Path();
    TInstantRetries retries;
};

} // namespace

TEST_F(FileHelpersTest, SaveLinesWritesExactBytes)
{
    struct Case { TStringList lines; const char* bytes; };
    // Lines are joined with CR LF and nothing follows the last one. Two empty lines therefore give
    // a single "\r\n", and an empty list gives an empty file.
    const Case cases[] = {
        {{"a", "b"}, "a\r\nb"}, {{}, ""}, {{"", ""}, "\r\n"}, {{"only"}, "only"},
    };
    for (const Case& c : cases) {
        // A longer file already there must not leave its tail behind.
        Touch("out.csv", "an older and much longer content\r\n");
        EXPECT_TRUE(SaveLinesToFile(In("out.csv"), c.lines));
        EXPECT_EQ(Content(In("out.csv")), c.bytes);
    }
    EXPECT_EQ(retries.Waits, 0);
}

TEST_F(FileHelpersTest, SaveLinesGivesUpAfterEveryAttemptFailed)
{
    fs::create_directory(In("taken.csv"));
    // Three ways to fail: the parent folder is missing, a folder stands where the file should be,
    // and /dev/full takes no bytes.
    const std::string targets[] = {In("missing/out.csv"), In("taken.csv"), "/dev/full"};
    for (const std::string& target : targets) {
        retries.Waits = 0;
        EXPECT_FALSE(SaveLinesToFile(target, {"a", "b"})) << target;
        // Each target fails every attempt, so there is one wait per attempt, FileAccessAttempts in
        // all.
        EXPECT_EQ(retries.Waits, FileAccessAttempts) << target;
    }
    // A failed save leaves the folder in the way untouched.
    EXPECT_TRUE(fs::is_directory(In("taken.csv")));
}

TEST_F(FileHelpersTest, SaveLinesSucceedsOnALaterAttempt)
{
    // The folder appears while the third wait processes messages.
    retries.OnWait = [this] {
        // Waits already counts the current wait when OnWait runs. The folder therefore exists
        // before the fourth attempt, which succeeds with no further wait.
        if (retries.Waits == 3)
            fs::create_directory(In("late"));
    };
    EXPECT_TRUE(SaveLinesToFile(In("late/out.csv"), {"a"}));
    EXPECT_EQ(retries.Waits, 3);
    EXPECT_EQ(Content(In("late/out.csv")), "a");
}

TEST_F(FileHelpersTest, SaveLinesKeepsPermissionBits)
{
    Touch("out.csv");
    // Mode 0604 differs from what a new file usually gets, so keeping it shows the file's own bits
    // were carried over.
    ASSERT_EQ(::chmod(In("out.csv").c_str(), 0604), 0);
    ASSERT_TRUE(SaveLinesToFile(In("out.csv"), {"new"}));
    struct stat info {};
    ASSERT_EQ(::stat(In("out.csv").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0604u);
    // Only out.csv is left in the folder, so the save leaves no extra file behind.
    EXPECT_EQ(Sorted(FindFilesByMask(In("*"), 0)), (TStringList{"out.csv"}));
}

TEST_F(FileHelpersTest, FindFilesListsMatchingOrdinaryFilesOnly)
{
    // Only three names fit "Sensor*Export.csv". The star also matches nothing
    // ("SensorExport.csv"), case counts ("sensor3export.csv"), and the whole name must match
    // (".bak").
    for (const char* name : {"Sensor1Export.csv", "Sensor22Export.csv", "SensorExport.csv",
                             "sensor3export.csv", "Sensor4Export.csv.bak", ".Sensor5Export.csv",
                             "Report.csv"})
        Touch(name);
    // A folder and a FIFO whose names match the mask are not ordinary files, so neither is listed.
    fs::create_directory(In("Sensor6Export.csv"));
    ASSERT_EQ(::mkfifo(In("Sensor7Export.csv").c_str(), 0600), 0);

    const TStringList expected{"Sensor1Export.csv", "Sensor22Export.csv", "SensorExport.csv"};
    EXPECT_EQ(Sorted(FindFilesByMask(In("Sensor*Export.csv"), 0)), expected);
    EXPECT_EQ(Sorted(FindFilesByMask(In("Sensor?Export.csv"), 0)),
              (TStringList{"Sensor1Export.csv"}));
    // With 0x10 as the attribute argument, nothing is returned here, though ordinary files match.
    EXPECT_TRUE(FindFilesByMask(In("Sensor*Export.csv"), 0x10).empty());
    // A mask inside a missing folder gives an empty list rather than an error.
    EXPECT_TRUE(FindFilesByMask(In("missing/*"), 0).empty());

    // No folder part: the current folder.
    const fs::path previous = fs::current_path();
    // The working folder is put back before the check so that later tests do not run inside the
    // temporary folder.
    fs::current_path(folder);
    const TStringList here = FindFilesByMask("Sensor*Export.csv", 0);
    fs::current_path(previous);
    EXPECT_EQ(Sorted(here), expected);
}

TEST_F(FileHelpersTest, DeleteFilesByMaskDeletesOnlyMatchingFiles)
{
    Touch("Report.csv");
    Touch("Sensor1Export.csv.bak");
    // False when no file matches, and also when the folder itself is missing.
    EXPECT_FALSE(DeleteFilesByMask(folder, "Sensor*Export.csv"));
    EXPECT_FALSE(DeleteFilesByMask(In("missing"), "Sensor*Export.csv"));

    Touch("Sensor1Export.csv");
    Touch("Sensor2Export.csv");
    fs::create_directory(In("Sensor3Export.csv"));
    // A trailing slash on the folder is accepted. The call is true once files were deleted, and
    // the matching folder is left in place.
    EXPECT_TRUE(DeleteFilesByMask(folder + "/", "Sensor*Export.csv"));
    EXPECT_EQ(Sorted(FindFilesByMask(In("*"), 0)),
              (TStringList{"Report.csv", "Sensor1Export.csv.bak"}));
    EXPECT_TRUE(fs::is_directory(In("Sensor3Export.csv")));
}

TEST_F(FileHelpersTest, DeleteFilesByMaskKeepsReadOnlyFiles)
{
    // Root may write any file, so the read-only bit would not protect anything.
    if (::geteuid() == 0)
        GTEST_SKIP() << "every file is writable for root";
    Touch("Sensor1Export.csv");
    Touch("Sensor2Export.csv");
    ASSERT_EQ(::chmod(In("Sensor1Export.csv").c_str(), 0444), 0);
    // The read-only file stays although its folder is writable, yet the call still returns true
    // because the other match was deleted.
    EXPECT_TRUE(DeleteFilesByMask(folder, "Sensor*Export.csv"));
    EXPECT_EQ(FindFilesByMask(In("*"), 0), (TStringList{"Sensor1Export.csv"}));
}

TEST_F(FileHelpersTest, WritableFileInAReadOnlyFolderIsWrittenInPlace)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "every folder is writable for root";
    const std::string locked = In("locked");
    fs::create_directory(locked);
    std::ofstream(locked + "/tm.ini", std::ios::binary) << "[A]\r\nx=1\r\nlonger tail\r\n";
    // A 0555 folder allows no new entries. The writable file inside must therefore be rewritten in
    // place, and a new file cannot be made at all.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    EXPECT_TRUE(SaveLinesToFile(locked + "/tm.ini", {"[A]", "x=2"}));
    EXPECT_FALSE(SaveLinesToFile(locked + "/new.ini", {"a"}));
    ::chmod(locked.c_str(), 0755);
    // The older, longer tail is gone, so the rewrite in place also cut the file to its new length.
    EXPECT_EQ(Content(locked + "/tm.ini"), "[A]\r\nx=2");
}
