// telmora-cli decode, run as a user would run it from a shell.

#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

class ToolDecodeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.IsValid()); }

    // Feeds input (printf format) to telmora-cli decode with args; returns
    // the exit status, standard output and error go to files in the folder.
    int Decode(const std::string& input, const std::string& args) const
    {
        const std::string command = "cd '" + temp.Path() + "' && printf '" + input + "' | LC_ALL=C '"
                                    + TELMORA_CLI + "' decode " + args + " > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TTempFolder temp{"telmora-cli-decode"};
};

} // namespace

TEST_F(ToolDecodeTest, PrintsTheLogAndAppendsTheRecords)
{
    ASSERT_EQ(Decode("52:50000214365\\n706>10361:3254\\r\\n",
                     "--now \"2024-03-05 14:07:09\" --records r.crf"),
              0);
    EXPECT_EQ(ReadFileBytes(temp / "out.txt"),
              "05/Mar/24 14:07:09,ID=37 ,RSSI=90 , Standard 12 Bit, Data\n"
              "05/Mar/24 14:07:09,ID=7  ,RSSI=199, Extended 12 Bit, Serial No=12345\n");
    EXPECT_EQ(ReadFileBytes(temp / "r.crf"), "37,1326809229,90,False,False,0,,123456FFFFFF\r\n"
                                       "7,1326809229,199,False,False,12345,,A12345FFFFFF\r\n");

    // A second run appends, as a recording into an existing file does; a
    // line cut off at the end of the input is not decoded, and said so.
    ASSERT_EQ(Decode("52:50050000000\\r\\n52:5", "--now \"2024-03-05 14:07:10\" --records r.crf"), 0);
    EXPECT_EQ(ReadFileBytes(temp / "r.crf"), "37,1326809229,90,False,False,0,,123456FFFFFF\r\n"
                                       "7,1326809229,199,False,False,12345,,A12345FFFFFF\r\n"
                                       "37,1326809230,90,False,False,0,,000000FFFFFF\r\n");
    EXPECT_NE(ReadFileBytes(temp / "err.txt").find("4 bytes after the last line feed"), std::string::npos);
}

TEST_F(ToolDecodeTest, WithoutRecordsNoFileIsWritten)
{
    ASSERT_EQ(Decode("52:50000214365\\n", "--now \"2024-03-05 14:07:09\""), 0);
    EXPECT_EQ(ReadFileBytes(temp / "out.txt"),
              "05/Mar/24 14:07:09,ID=37 ,RSSI=90 , Standard 12 Bit, Data\n");
    EXPECT_FALSE(std::ifstream(temp / "r.crf").good());
}

TEST_F(ToolDecodeTest, BadOptionsGiveTheUsageAndStatus2)
{
    for (const char* args : {"--bogus", "--now yesterday", "--now", "--records"}) {
        EXPECT_EQ(Decode("", args), 2) << args;
        EXPECT_NE(ReadFileBytes(temp / "err.txt").find("usage:"), std::string::npos) << args;
    }
}

TEST_F(ToolDecodeTest, UnwritableRecordFileIsReported)
{
    EXPECT_EQ(Decode("52:50000214365\\n", "--records missing/r.crf"), 1);
    EXPECT_NE(ReadFileBytes(temp / "err.txt").find("missing/r.crf"), std::string::npos);
    // The log line of the record that could not be written is still shown.
    EXPECT_NE(ReadFileBytes(temp / "out.txt").find("ID=37"), std::string::npos);
}

TEST_F(ToolDecodeTest, AFileSizeLimitNeverTearsARecord)
{
    // Room for the old records and a little more: the new records cannot
    // all fit. The program must not be killed half-way through a line. (The
    // limit holds for the program's output files too: they stay smaller.)
    std::string old;
    for (int i = 0; i < 30; ++i)
        old += "1,2,3,False,False,0,,000000FFFFFF\r\n";
    std::ofstream(temp / "r.crf", std::ios::binary) << old;
    const std::string lines = "52:50000214365\\n706>10361:3254\\n52:50050000000\\n";
    const std::string command = "cd '" + temp.Path() + "' && printf '" + lines
                                + "' | LC_ALL=C prlimit --fsize=" + std::to_string(old.size() + 50)
                                + " '" + TELMORA_CLI + "' decode --now \"2024-03-05 14:07:09\" "
                                "--records r.crf > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The first record fits whole; the others are not begun.
    const std::string first = "37,1326809229,90,False,False,0,,123456FFFFFF\r\n";
    EXPECT_EQ(ReadFileBytes(temp / "r.crf"), old + first);
    const std::string errors = ReadFileBytes(temp / "err.txt");
    EXPECT_NE(errors.find("File too large"), std::string::npos) << errors;
    EXPECT_NE(errors.find("2 lines received during the test could not be written to r.crf"),
              std::string::npos)
        << errors;

    // Without the limit the next run appends whole lines after the old one.
    ASSERT_EQ(Decode("52:50000214365\\n", "--now \"2024-03-05 14:07:09\" --records r.crf"), 0);
    EXPECT_EQ(ReadFileBytes(temp / "r.crf"), old + first + first);
}

TEST_F(ToolDecodeTest, ATornLineIsNotJoinedToTheNextRecord)
{
    // A fragment that holds no record is cut off: left in front of the new
    // record it would stop every later load.
    std::ofstream(temp / "r.crf", std::ios::binary) << "1,2,3,False,False,0,,000000FFFFFF\r\n37,132";
    ASSERT_EQ(Decode("52:50000214365\\n", "--now \"2024-03-05 14:07:09\" --records r.crf"), 0);
    EXPECT_EQ(ReadFileBytes(temp / "r.crf"), "1,2,3,False,False,0,,000000FFFFFF\r\n"
                                             "37,1326809229,90,False,False,0,,123456FFFFFF\r\n");
}

TEST_F(ToolDecodeTest, AClockBeyondTheRecordRangeIsToldOnce)
{
    ASSERT_EQ(Decode("52:50000214365\\n706>10361:3254\\n", "--now \"2051-01-01 00:00:00\" --records r.crf"),
              0);
    const std::string log = ReadFileBytes(temp / "out.txt");
    const std::size_t first = log.find("is outside the range that a record file can hold");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("is outside the range", first + 1), std::string::npos) << log;
    // The records carry the last second the file can hold.
    EXPECT_EQ(ReadFileBytes(temp / "r.crf"), "37,2147483647,90,False,False,0,,123456FFFFFF\r\n"
                                             "7,2147483647,199,False,False,12345,,A12345FFFFFF\r\n");
}
