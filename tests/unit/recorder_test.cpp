// Records on their way to the file while writing fails and recovers.

#include "records/Recorder.h"
#include "testing/FileSizeLimit.h"
#include "testing/SampleRecord.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Counts the lines that contain text at least once, so a line holding it twice still adds one; the
// tests use this to check that a message is logged exactly once.
std::size_t CountContaining(const std::vector<std::string>& lines, const std::string& text)
{
    std::size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// Each test gets a fresh temporary folder with a "survey" subfolder, a recorder whose clock always
// returns the same moment, and a log that gathers every line the recorder reports.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test if the temporary folder could not be made, so no test writes outside it.
        ASSERT_TRUE(temp.IsValid());
        fs::create_directory(folder);
    }
    // Switches recording off again, so a test that turned it on does not leave it on for the next
    // one.
    void TearDown() override { SetRecording(false); }
    // Sets the file name and switches recording on before calling Start; every recording test here
    // uses this order.
    void StartRecording(const std::string& file)
    {
        SetCoverageFileName(file);
        SetRecording(true);
        recorder.Start();
    }

    TTempFolder temp{"telmora-recorder"};
    const std::string folder = temp / "survey";
    const std::string file = folder + "/survey.crf";
    // Filled by the recorder's log callback; tests search it with CountContaining.
    std::vector<std::string> log;
    TRecorder recorder{[] { return EncodeDateTime(2024, 3, 5, 14, 0, 0); },
                       [this](const std::string& line) { log.push_back(line); },
                       DefaultFormatSettings()};
};

} // namespace

TEST_F(RecorderTest, RecordsWaitWhileTheFolderIsGoneAndKeepTheirTimes)
{
    StartRecording(file);
    recorder.Add(SampleRecord(1, EncodeDateTime(2024, 3, 5, 14, 0, 0)));
    ASSERT_TRUE(recorder.Write());
    // From here on every Write fails, because the folder the file lives in is gone.
    fs::remove_all(folder);

    // Twenty minutes of lines while the folder is missing.
    for (int minute = 1; minute <= 20; ++minute) {
        // Each record is stamped one minute later than the one before, so the file can show that
        // each record keeps its own time.
        recorder.Add(SampleRecord(2, EncodeDateTime(2024, 3, 5, 14, minute, 0)));
        EXPECT_FALSE(recorder.Write());
    }
    EXPECT_TRUE(recorder.Failing());
    EXPECT_EQ(recorder.WaitingCount(), 20u);
    EXPECT_EQ(CountContaining(log, "Recording failed"), 1u); // said once, not per attempt
    EXPECT_NE(recorder.FailureMessage().find(file), std::string::npos);
    // The status is built from the system's error text, the number of waiting lines and the file
    // path.
    EXPECT_EQ(recorder.FailureStatus(), "Recording is failing (No such file or directory) - 20 "
                                        "lines waiting to be written to " + file);

    fs::create_directory(folder);
    // Recreating the folder lets this single Write send out all 20 waiting lines.
    ASSERT_TRUE(recorder.Write());
    EXPECT_FALSE(recorder.Failing());
    EXPECT_EQ(recorder.WaitingCount(), 0u);
    EXPECT_EQ(CountContaining(log, "works again: 20 lines that waited written"), 1u);
    // 21 is the first record plus the 20 that waited.
    EXPECT_EQ(recorder.WrittenCount(), 21u);

    // Each record carries the minute its line came in, not the moment of
    // the write.
    const std::string content = ReadFileBytes(file);
    std::string expected;
    for (int minute = 1; minute <= 20; ++minute)
        expected += "2," + std::to_string(1326808800 + minute * 60) + ",90,False,False,0,,123456FFFFFF\r\n";
    EXPECT_EQ(content, expected);
}

TEST_F(RecorderTest, AFullDeviceKeepsTheRecordsAndTellsWhy)
{
    // Every write to /dev/full fails with "No space left on device".
    StartRecording("/dev/full");
    recorder.Add(SampleRecord(1, EncodeDateTime(2024, 3, 5, 14, 0, 0)));
    EXPECT_FALSE(recorder.Write());
    EXPECT_NE(recorder.FailureStatus().find("No space left on device"), std::string::npos);
    EXPECT_EQ(recorder.WaitingCount(), 1u);

    // At the end of the test what cannot be written is said, with the count.
    const std::string lost = recorder.Finish();
    EXPECT_EQ(lost, "1 line received during the test could not be written to /dev/full and "
                    "is lost: No space left on device.");
    EXPECT_EQ(CountContaining(log, lost), 1u);
    EXPECT_EQ(recorder.WaitingCount(), 0u);
    EXPECT_FALSE(recorder.Failing());
}

TEST_F(RecorderTest, WaitingRecordsAreBoundedOldestFirst)
{
    StartRecording(temp / "missing" + "/survey.crf");
    // Sensors 100 to 199: lines of one length.
    const TDateTime time = EncodeDateTime(2024, 3, 5, 14, 0, 0);
    // The + 2 covers the "\r\n" that ends each line in the file.
    const std::size_t lineBytes = CoverageRecordLine(SampleRecord(100, time)).size() + 2;
    // Integer division: the number of whole lines the waiting budget holds.
    const std::size_t fits = MaxWaitingRecordBytes / lineBytes;
    // Ten more lines than fit are added, so the ten oldest must be dropped.
    for (std::size_t i = 0; i < fits + 10; ++i) {
        // Sensor ids stay between 100 and 199, so every line has the same length, and the eleventh
        // line added has id 110.
        recorder.Add(SampleRecord(100 + static_cast<int>(i % 100), time));
        if (i == 0) {
            // Only the first Write is made, so the recorder starts failing; the later lines just
            // queue up.
            EXPECT_FALSE(recorder.Write());
        }
    }
    EXPECT_EQ(recorder.WaitingCount(), fits);
    EXPECT_EQ(CountContaining(log, "the oldest are dropped"), 1u);

    fs::create_directory(temp / "missing");
    ASSERT_TRUE(recorder.Write());
    EXPECT_EQ(CountContaining(log, "10 lines (the oldest) dropped"), 1u);
    // The newest are the ones kept: the file starts with the eleventh.
    EXPECT_EQ(ReadFileBytes(temp / "missing" + "/survey.crf").substr(0, 4), "110,");
}

TEST_F(RecorderTest, NothingWaitsWhileNotRecording)
{
    // Recording is never switched on, so Add queues nothing, and Write succeeds without creating
    // the file.
    SetCoverageFileName(file);
    recorder.Add(SampleRecord(1, 0));
    EXPECT_EQ(recorder.WaitingCount(), 0u);
    EXPECT_TRUE(recorder.Write());
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(RecorderTest, AClockBeyondTheRecordRangeIsToldOncePerRecording)
{
    StartRecording(file);
    recorder.Add(SampleRecord(1, EncodeDateTime(2051, 1, 1)));
    recorder.Add(SampleRecord(2, EncodeDateTime(2051, 1, 1, 0, 0, 1)));
    ASSERT_EQ(CountContaining(log, "outside the range"), 1u);
    EXPECT_NE(log[0].find("(01/01/2051 00:00:00) is outside the range that a record file can "
                          "hold (30/01/1914 20:45:52 to 08/03/2050 03:14:07)"),
              std::string::npos)
        << log[0];
    // A time inside the range adds no log line.
    recorder.Add(SampleRecord(3, EncodeDateTime(2024, 1, 1)));
    EXPECT_EQ(log.size(), 1u);

    // Starting again resets the once-per-recording notice, so the out-of-range year 1900 is
    // reported once more.
    recorder.Start();
    recorder.Add(SampleRecord(4, EncodeDateTime(1900, 1, 1)));
    EXPECT_EQ(CountContaining(log, "outside the range"), 2u);
}

TEST_F(RecorderTest, ASizeLimitTakesAsManyWholeLinesAsFit)
{
    StartRecording(file);
    const TDateTime time = EncodeDateTime(2024, 3, 5, 14, 0, 0);
    const std::string line = CoverageRecordLine(SampleRecord(37, time)) + "\r\n";
    // With room for two lines and 10 bytes, the third line does not fit whole, so none of it is
    // written.
    TFileSizeLimit limit(2 * line.size() + 10); // two lines and a part of a third
    ASSERT_TRUE(limit.IsSet());
    for (int i = 0; i < 4; ++i)
        recorder.Add(SampleRecord(37, time));
    // Results are taken before Lift, so they show what happened under the limit.
    const bool written = recorder.Write();
    const std::string content = ReadFileBytes(file);
    const std::size_t waiting = recorder.WaitingCount();
    limit.Lift();

    EXPECT_FALSE(written);
    EXPECT_EQ(content, line + line);
    EXPECT_EQ(waiting, 2u);
    // Lines that went in while the rest failed count once, not again later.
    EXPECT_EQ(recorder.WrittenCount(), 2u);
    EXPECT_NE(recorder.FailureStatus().find("File too large"), std::string::npos);

    // Once the limit is lifted, the two lines still waiting are written after the first two.
    ASSERT_TRUE(recorder.Write());
    EXPECT_EQ(ReadFileBytes(file), line + line + line + line);
    EXPECT_EQ(CountContaining(log, "works again: 4 lines that waited written"), 1u);
    EXPECT_EQ(recorder.WrittenCount(), 4u);
    // A new recording counts from naught.
    recorder.Start();
    EXPECT_EQ(recorder.WrittenCount(), 0u);
}
