#include "testing/FileSizeLimit.h"
#include "testing/SampleRecord.h"
#include "testing/TempFolder.h"
#include "testing/Unprivileged.h"
#include "analysis/SensorSummaries.h"
#include "records/Coverage.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class RecordFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsValid());
    }
    void TearDown() override
    {
        SetRecording(false);
    }
    void StartRecording(const fs::path& target)
    {
        SetCoverageFileName(target.string());
        SetRecording(true);
    }
    TTempFolder temp{"telmora-coverage"};
    const fs::path folder = temp.Path();
    const fs::path file = folder / "survey.crf";
};

} // namespace

TEST(RecordLine, FieldsInFormat)
{
    EXPECT_EQ(CoverageRecordLine(SampleRecord()), "37,1326809229,90,False,False,0,,123456FFFFFF");

    TCoverageRecord status = SampleRecord();
    status.ID = 7;
    status.RSSI = 199;
    status.SerialNo = "12345";
    status.DataBytes = {0xA1, 0x23, 0x45, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(CoverageRecordLine(status), "7,1326809229,199,False,False,12345,,A12345FFFFFF");

    TCoverageRecord flags = SampleRecord();
    flags.LowBattery = true;
    flags.DataBytes = {0x0A, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(CoverageRecordLine(flags), "37,1326809229,90,True,False,0,,0A00FFFFFFFF");
}

TEST(RecordTime, ConversionsBothWays)
{
    EXPECT_EQ(DateTimeToRecordTime(EncodeDateTime(1982, 2, 18)), "0");
    EXPECT_EQ(DateTimeToRecordTime(EncodeDateTime(1982, 2, 18, 0, 1, 0, 400)), "60");
    EXPECT_EQ(DateTimeToRecordTime(EncodeDateTime(1982, 2, 17, 23, 59, 59)), "-1");
    EXPECT_EQ(DateTimeToRecordTime(EncodeDateTime(2050, 3, 8, 3, 14, 7)), "2147483647");
    EXPECT_EQ(DateTimeToRecordTime(EncodeDateTime(1914, 1, 30, 20, 45, 52)), "-2147483648");

    const TFormatSettings english = DefaultFormatSettings();
    EXPECT_EQ(RecordTimeToText("dd/mmm/yy hh:nn:ss", 0, english), "18/Feb/82 00:00:00");
    EXPECT_EQ(RecordTimeToText("dd/mmm/yy hh:nn:ss", -1, english), "17/Feb/82 23:59:59");
    EXPECT_EQ(RecordTimeToText("hh:mm:ss dd/mmm/yy", 1326809229, english), "14:07:09 05/Mar/24");
    // Every second of the range comes back as the time it was made from.
    for (std::int32_t seconds : {std::numeric_limits<std::int32_t>::min(), -86401, 59, 1326809229,
                                 std::numeric_limits<std::int32_t>::max()}) {
        const TDateTime back = static_cast<double>(seconds) / 86400 + RecordTimeEpoch;
        EXPECT_EQ(DateTimeToRecordSeconds(back), seconds);
    }
}

TEST(RecordTime, OutsideTheRangeIsHeldAtItsEnds)
{
    // A clock set to 2060 or 1900 must not wrap into a plausible-looking time.
    EXPECT_EQ(DateTimeToRecordSeconds(EncodeDateTime(2060, 1, 1)),
              std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(DateTimeToRecordSeconds(EncodeDateTime(1900, 1, 1)),
              std::numeric_limits<std::int32_t>::min());
}

TEST(RecordingState, FileNameAndSwitch)
{
    SetRecording(false);
    SetRecording(true); // no file name: stays off
    EXPECT_FALSE(IsRecording());
    SetCoverageFileName("/tmp/x.crf");
    EXPECT_FALSE(IsRecording());
    SetRecording(true);
    EXPECT_TRUE(IsRecording());
    SetRecording(false);
    EXPECT_FALSE(IsRecording());
    EXPECT_EQ(CoverageFileName(), "");
}

TEST_F(RecordFileTest, NothingIsWrittenWhileNotRecording)
{
    SetCoverageFileName(file.string());
    WriteCoverageRecord(SampleRecord());
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(RecordFileTest, FirstRecordCreatesTheFileLaterOnesAppend)
{
    StartRecording(file);
    WriteCoverageRecord(SampleRecord());
    TCoverageRecord second = SampleRecord();
    second.ID = 8;
    WriteCoverageRecord(second);
    EXPECT_EQ(ReadFileBytes(file), "37,1326809229,90,False,False,0,,123456FFFFFF\r\n"
                              "8,1326809229,90,False,False,0,,123456FFFFFF\r\n");
}

TEST_F(RecordFileTest, ExistingFileIsAppendedTo)
{
    std::ofstream(file, std::ios::binary) << "1,2,3,False,False,0,,000000FFFFFF\r\n";
    StartRecording(file);
    WriteCoverageRecord(SampleRecord());
    EXPECT_EQ(ReadFileBytes(file), "1,2,3,False,False,0,,000000FFFFFF\r\n"
                              "37,1326809229,90,False,False,0,,123456FFFFFF\r\n");
}

TEST_F(RecordFileTest, UncreatableFileRaisesAndRecordingStaysOn)
{
    StartRecording(folder / "missing" / "survey.crf");
    try {
        WriteCoverageRecord(SampleRecord());
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), ENOENT);
        EXPECT_NE(std::string(error.what()).find("survey.crf"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(IsRecording());
}

TEST_F(RecordFileTest, FullDeviceRaisesWithTheSystemCode)
{
    StartRecording("/dev/full");
    try {
        WriteCoverageRecord(SampleRecord());
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), ENOSPC);
        EXPECT_NE(std::string(error.what()).find("/dev/full"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(IsRecording());
}

TEST_F(RecordFileTest, FailedWriteLeavesNoHalfLine)
{
    // A file size limit lets only part of the line reach the disk, as a
    // nearly full disk would; the file must come back to its old length.
    const std::string before = "1,2,3,False,False,0,,000000FFFFFF\r\n";
    std::ofstream(file, std::ios::binary) << before;
    StartRecording(file);

    TFileSizeLimit limit(before.size() + 10);
    ASSERT_TRUE(limit.IsSet());
    bool raised = false;
    try {
        WriteCoverageRecord(SampleRecord());
    } catch (const EInOutError& error) {
        raised = true;
        EXPECT_EQ(error.ErrorCode(), EFBIG);
    }
    limit.Lift();

    EXPECT_TRUE(raised);
    EXPECT_EQ(ReadFileBytes(file), before);
    // The same record succeeds once there is room again.
    WriteCoverageRecord(SampleRecord());
    EXPECT_EQ(ReadFileBytes(file), before + "37,1326809229,90,False,False,0,,123456FFFFFF\r\n");
}

TEST_F(RecordFileTest, FailedFirstWriteLeavesNoFile)
{
    StartRecording(file);
    TFileSizeLimit limit(5);
    ASSERT_TRUE(limit.IsSet());
    EXPECT_THROW(WriteCoverageRecord(SampleRecord()), EInOutError);
    limit.Lift();
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(RecordFileTest, ATornLastLineIsMadeWholeOrCutOff)
{
    const std::string before = "1,2,3,False,False,0,,000000FFFFFF\r\n";
    const std::string record = "37,1326809229,90,False,False,0,,123456FFFFFF\r\n";
    struct Case {
        const char* torn;     // what follows the last whole line
        const char* kept;     // what stays of it, "" when it is cut off
    };
    const Case cases[] = {
        // Fields 0 to 2 whole: a record the loader reads, made whole.
        {"37,1326809229,90,False,False,0,,123456FFFFFF", "37,1326809229,90,False,False,0,,123456FFFFFF\r\n"},
        {"37,1326809229,90,Fa", "37,1326809229,90,Fa\r\n"},
        // Only its LF is missing: a second CR would make a blank line.
        {"37,1326809229,90,False,False,0,,123456FFFFFF\r", "37,1326809229,90,False,False,0,,123456FFFFFF\r\n"},
        // Fewer than three fields, or the third perhaps cut short: no record.
        {"37,13268", ""},
        {"3", ""},
        {"37,1326809229,", ""},
        {"37,1326809229,9", ""},
        {"\r", ""},
        {"x,y,z,", ""},
        // A lone CR ends a line for loaders: only what follows it is torn.
        {"37,1326809229,90,False,False,0,,123456FFFFFF\rx2,Fa", "37,1326809229,90,False,False,0,,123456FFFFFF\r"},
        {"37,1326809229,90,False,False,0,,123456FFFFFF\r37,1326809229,90,Fa",
         "37,1326809229,90,False,False,0,,123456FFFFFF\r37,1326809229,90,Fa\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.torn);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << before << c.torn;
        StartRecording(file);
        const std::string note = WriteCoverageLines(record);
        EXPECT_EQ(ReadFileBytes(file), before + c.kept + record);
        // What is cut is what follows the part kept, when the kept part is
        // a beginning of the torn text (or nothing at all).
        const std::string torn = c.torn;
        const std::string kept = c.kept;
        const bool cuts = kept.size() < torn.size() && torn.compare(0, kept.size(), kept) == 0;
        if (cuts) {
            const std::size_t cutBytes = torn.size() - kept.size();
            EXPECT_NE(note.find(std::to_string(cutBytes) + (cutBytes == 1 ? " byte" : " bytes")),
                      std::string::npos)
                << note;
            EXPECT_NE(note.find("cut off"), std::string::npos) << note;
        } else {
            EXPECT_EQ(note, "");
        }
        // Every later load reads to the new record.
        ResetDataSpan();
        EXPECT_NO_THROW(LoadRecordFile(file.string()));
        EXPECT_EQ(LastRecordTime(), 1326809229);
        SetRecording(false);
    }
    ClearSensorSummaries();

    // A file that is nothing but a fragment is emptied before the record.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "37,13";
    StartRecording(file);
    WriteCoverageRecord(SampleRecord());
    EXPECT_EQ(ReadFileBytes(file), record);
}

TEST_F(RecordFileTest, AFailedWriteKeepsTheFragmentItWouldHaveCut)
{
    const std::string content = "1,2,3,False,False,0,,000000FFFFFF\r\n37,13268";
    std::ofstream(file, std::ios::binary) << content;
    StartRecording(file);
    {
        const TFileSizeLimit limit(content.size() + 10);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_THROW(WriteCoverageRecord(SampleRecord()), EInOutError);
    }
    EXPECT_EQ(ReadFileBytes(file), content);
}

TEST_F(RecordFileTest, ReplacingDeletesOrEmptiesOrRefuses)
{
    const std::string old = "1,2,3,False,False,0,,000000FFFFFF\r\n";
    // Missing and deletable files need nothing else.
    EXPECT_EQ(ReplaceCoverageFile(file.string()), "");
    std::ofstream(file, std::ios::binary) << old;
    EXPECT_EQ(ReplaceCoverageFile(file.string()), "");
    EXPECT_FALSE(fs::exists(file));

    // A folder that forbids deleting: a writable file is emptied in place,
    // a read-only one is refused and stays as it was. Tried as a user whom
    // the permissions bind (root may delete anything).
    const fs::path writable = folder / "writable.crf";
    const fs::path readOnly = folder / "read-only.crf";
    std::ofstream(writable, std::ios::binary) << old;
    std::ofstream(readOnly, std::ios::binary) << old;
    fs::permissions(writable, fs::perms::owner_read | fs::perms::owner_write
                                  | fs::perms::group_read | fs::perms::group_write
                                  | fs::perms::others_read | fs::perms::others_write);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                                | fs::perms::group_exec | fs::perms::others_read
                                | fs::perms::others_exec);
    EXPECT_EQ(RunUnprivileged([&] {
                  const std::string note = ReplaceCoverageFile(writable.string());
                  return note.find("emptied") != std::string::npos ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(fs::exists(writable));
    EXPECT_EQ(fs::file_size(writable), 0u);
    EXPECT_EQ(RunUnprivileged([&] {
                  try {
                      ReplaceCoverageFile(readOnly.string());
                  } catch (const EInOutError& error) {
                      const std::string text = error.what();
                      return text.find(readOnly.string()) != std::string::npos
                                     && text.find("Permission denied") != std::string::npos
                                 ? 0
                                 : 2;
                  }
                  return 1;
              }),
              0);
    EXPECT_EQ(ReadFileBytes(readOnly), old);
    fs::permissions(folder, fs::perms::owner_all);
}
