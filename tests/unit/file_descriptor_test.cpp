/*
 * Tests the low-level file helpers against real files in a fresh temporary folder. They cover
 * positional reads with ReadAt, error reports from WriteAll, the created flag of OpenForAppending,
 * and how many attempts and waits RetryFileAccess makes. TInstantRetries counts the waits that
 * RetryFileAccess makes. Failures surface as EInOutError, which carries the system error code.
 */
#include "testing/InstantRetries.h"
#include "testing/TempFolder.h"
#include "support/Errors.h"
#include "support/FileDescriptor.h"
#include "support/FileRetry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

class FileDescriptorTest : public ::testing::Test {
protected:
    // Every test writes into the temporary folder, so a folder that could not be made stops the
    // test here.
    void SetUp() override { ASSERT_TRUE(temp.IsValid()); }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        return temp.Write(name, bytes);
    }

    TTempFolder temp{"telmora-fd"};
};

TEST_F(FileDescriptorTest, ReadAtReadsUpToTheEndOfTheFile)
{
    const TFileDescriptor file = OpenForReading(Write("ten", "0123456789"));
    ASSERT_TRUE(file.IsOpen());
    struct TCase {
        std::int64_t Offset;
        std::size_t Size;
        std::string Expected;
    };
    // Reads stop at the end of the ten-byte file. Offset 8 with size 10 yields only "89". Offset
    // 10, or any offset past the end, yields zero bytes and no error. Size 0 yields nothing
    // wherever it starts.
    const TCase cases[] = {
        {0, 4, "0123"}, {6, 4, "6789"}, {8, 10, "89"}, {10, 4, ""}, {25, 4, ""}, {3, 0, ""},
    };
    for (const TCase& c : cases) {
        // Sixteen bytes cover the largest Size asked (10). Only the count returned by ReadAt is
        // turned into the string.
        char buffer[16] = {};
        const std::size_t got = ReadAt(file.Get(), buffer, c.Size, c.Offset);
        EXPECT_EQ(std::string(buffer, got), c.Expected) << "offset " << c.Offset;
    }
}

TEST_F(FileDescriptorTest, ReadAtRaisesWithTheSystemsCode)
{
    char byte = 0;
    try {
        // Descriptor -1 is never open, so the system reports EBADF, and EInOutError passes that
        // code on unchanged.
        ReadAt(-1, &byte, 1, 0);
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), EBADF);
    }
    const TFileDescriptor file = OpenForReading(Write("one", "x"));
    // A negative offset raises too, even on a file that is open and readable.
    EXPECT_THROW(ReadAt(file.Get(), &byte, 1, -1), EInOutError);
}

TEST_F(FileDescriptorTest, WriteAllNamesTheFileAndTheCause)
{
    // /dev/full opens for writing, but every write to it fails with ENOSPC, so the error path runs
    // without filling a disk.
    TFileDescriptor full = OpenExistingForWriting("/dev/full");
    ASSERT_TRUE(full.IsOpen());
    try {
        WriteAll(full.Get(), "abc", "/dev/full");
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), ENOSPC);
        // The message joins the name passed to WriteAll, the system's text for the error, and its
        // number (28 for ENOSPC).
        EXPECT_STREQ(error.what(), "Cannot write /dev/full: No space left on device (error 28)");
    }
    // Nothing to write is no failure, even where nothing fits.
    EXPECT_NO_THROW(WriteAll(full.Get(), "", "/dev/full"));
}

TEST_F(FileDescriptorTest, OpenForAppendingTellsWhetherItCreatedTheFile)
{
    const std::string path = temp.Path() + "/records.crf";
    bool created = false;
    {
        // The inner scope closes this descriptor before the file is opened again. created is true
        // only because the file did not exist yet.
        TFileDescriptor file = OpenForAppending(path, created);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(created);
        WriteAll(file.Get(), "a", path);
    }
    TFileDescriptor again = OpenForAppending(path, created);
    ASSERT_TRUE(again.IsOpen());
    EXPECT_FALSE(created);
    WriteAll(again.Get(), "b", path);
    ASSERT_TRUE(again.Close());
    EXPECT_EQ(ReadFileBytes(path), "ab");
    // CreateNewFile refuses a file that already exists and leaves errno at EEXIST.
    EXPECT_FALSE(CreateNewFile(path).IsOpen());
    EXPECT_EQ(errno, EEXIST);
}

TEST_F(FileDescriptorTest, RetryFileAccessWaitsAfterEveryFailedAttempt)
{
    TInstantRetries retries;
    int calls = 0;
    // The attempt never succeeds, so RetryFileAccess calls it FileAccessAttempts times. It waits
    // after each failure, the last one included, and then returns false.
    EXPECT_FALSE(RetryFileAccess([&] { return ++calls < 0; }));
    EXPECT_EQ(calls, FileAccessAttempts);
    EXPECT_EQ(retries.Waits, FileAccessAttempts);

    calls = 0;
    retries.Waits = 0;
    // Success on the third call means two waits, one after each failure and none after the
    // success.
    EXPECT_TRUE(RetryFileAccess([&] { return ++calls == 3; }));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(retries.Waits, 2);

    // An exception is no failed attempt: it ends the retries.
    calls = 0;
    EXPECT_THROW(RetryFileAccess([&]() -> bool { ++calls; throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_EQ(calls, 1);
}

} // namespace
