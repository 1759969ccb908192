// telmora-cli report, export-raw and export-all from the outside: the table
// it prints, the CSV files it writes, and what it says about bad lines,
// missing files, unwritable targets and bad options.

#include "testing/OutputLines.h"
#include "testing/RunCli.h"
#include "testing/TempFolder.h"
#include "testing/Unprivileged.h"
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh fixture with its own TTempFolder; its path is passed to every run of
// telmora-cli and holds every file the test writes.
class ToolReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test at once when the temporary folder could not be made, since every later
        // step writes into it.
        ASSERT_TRUE(temp.IsValid());
    }

    // Returns the path that temp.Write gives back; tests use that string both as the tool's
    // argument and inside the error text they expect, so both must agree.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        return temp.Write(name, bytes);
    }

    // Runs telmora-cli report with the C locale, standard output and error
    // caught separately; unprivileged: as the user nobody when root.
    TCliResult Report(std::vector<std::string> args, bool unprivileged = false) const
    {
        // The subcommand goes in first. When unprivileged, the wrapper's words after its first,
        // then the tool's path, are put in front of it, and the wrapper's first word becomes the
        // program run: for a wrapper {w, a, b} the call is w a b TELMORA_CLI report ....
        args.insert(args.begin(), "report");
        if (!unprivileged)
            return RunCli(TELMORA_CLI, folder, args);
        std::vector<std::string> command = UnprivilegedCommand();
        command.push_back(TELMORA_CLI);
        args.insert(args.begin(), command.begin() + 1, command.end());
        return RunCli(command.front(), folder, args);
    }

    // Runs another telmora-cli command the same way.
    TCliResult Run(const std::string& command, std::vector<std::string> args) const
    {
        args.insert(args.begin(), command);
        return RunCli(TELMORA_CLI, folder, args);
    }

    // The files that StartCli's background run writes its standard output and error to; the follow
    // test reads them while the tool is still running.
    std::string OutPath() const { return CliOutPath(folder); }
    std::string ErrPath() const { return CliErrPath(folder); }

    // Waits up to 10 s for what() to hold; false when it never did.
    static bool WaitFor(const std::function<bool()>& what)
    {
        // 1000 tries 10 ms apart make the 10 s; the check after the loop still counts a condition
        // that became true during the final sleep.
        for (int i = 0; i < 1000; ++i) {
            if (what())
                return true;
            ::usleep(10000);
        }
        return what();
    }

    // Must stay declared before folder: members are built in declaration order, so folder reads
    // temp.Path() only after temp exists.
    TTempFolder temp{"telmora-cli-report"};
    const std::string folder = temp.Path();
};

// Sensor 5 heard at 100, 101 and 160 s with RSSI 90, 80 and 70 and serial number 0 (the sixth
// field). The close pair at 100 and 101 s is what --ignore-repeats acts on: the default report
// counts 2 transmissions, with it off 3.
const char RepeatRecords[] = "5,100,90,False,False,0,,x\r\n"
                             "5,101,80,False,False,0,,x\r\n"
                             "5,160,70,False,False,0,,x\r\n";

} // namespace

TEST_F(ToolReportTest, PrintsSpanAndOneRowPerSensor)
{
    const TCliResult result = Report({Write("records.crf", RepeatRecords)});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    const std::vector<std::string> lines = SplitLines(result.Out);
    ASSERT_EQ(lines.size(), 4u) << result.Out;
    // The span runs from 100 s to 160 s, printed as times of day on the same date.
    EXPECT_EQ(lines[0], "Data spans  00:01:40 18/Feb/82 to 00:02:40 18/Feb/82");
    EXPECT_EQ(lines[1], "");
    // rfind at position 0 only matches at the start, so this checks that the header begins with
    // these titles.
    EXPECT_EQ(lines[2].rfind("Id  RSSI Av  RSSI Min  RSSI Max  Transmissions  Gaps > 600Secs", 0),
              0u)
        << lines[2];
    // Nine columns: eight numbers and an empty serial number.
    EXPECT_EQ(Words(lines[3]),
              (std::vector<std::string>{"5", "80", "70", "90", "2", "0", "59", "59"}));
    // Serial number 0 prints as an empty column, and the row must not be padded after its last
    // number.
    EXPECT_EQ(lines[3].back(), '9') << "no blanks after the last number";
    // Columns line up under their titles.
    EXPECT_EQ(lines[3].find("59"), lines[2].find("TXint Av."));
}

// Checks that --gap sets both the threshold in the title and the gap count, that --ignore-repeats
// off keeps the record at 101 s, and that --sort 4 with --descending orders rows by Transmissions.
TEST_F(ToolReportTest, OptionsReachTheLoaderAndTheSort)
{
    const std::string path = Write("records.crf", std::string(RepeatRecords)
                                                      + "9,100,50,False,False,777,,x\r\n"
                                                        "9,200,50,False,False,0,,x\r\n"
                                                        "9,250,50,False,False,0,,x\r\n");
    const TCliResult result =
        Report({path, "--gap", "60", "--ignore-repeats", "off", "--sort", "4", "--descending"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    const std::vector<std::string> lines = SplitLines(result.Out);
    ASSERT_EQ(lines.size(), 5u) << result.Out;
    // The title follows the --gap value instead of the default 600.
    EXPECT_NE(lines[2].find("Gaps > 60Secs"), std::string::npos);
    // Sensor 5: 3 transmissions, intervals 1 and 59; sensor 9: 3 as well,
    // intervals 100 (a gap, still in the average) and 50. Equal keys keep
    // the order of the file.
    EXPECT_EQ(Words(lines[3]),
              (std::vector<std::string>{"5", "80", "70", "90", "3", "0", "30", "59"}));
    // Sensor 9's serial number, 777, comes from its first record although its later records carry
    // 0.
    EXPECT_EQ(Words(lines[4]),
              (std::vector<std::string>{"9", "50", "50", "50", "3", "1", "150", "100", "777"}));
}

// --sort 0 orders rows by Id, so descending puts 12 before 5. Sensor 12 has a single transmission
// and so no interval: TXint Av. is N/A and TXint Max is 0.
TEST_F(ToolReportTest, CsvIsTheExportedTable)
{
    const std::string path = Write("records.crf", std::string(RepeatRecords)
                                                      + "12,130,40,False,False,4711,,x\r\n");
    const std::string csv = folder + "/table.csv";
    const TCliResult result = Report({path, "--csv", csv, "--sort", "0", "--descending"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    // Rows end in CR LF except the last, which has no line end; an empty serial number leaves a
    // trailing comma.
    EXPECT_EQ(ReadFileBytes(csv),
              "Id,RSSI Av,RSSI Min,RSSI Max,Transmissions,Gaps > 600Secs,TXint Av. (Secs),"
              "TXint Max (Secs),Serial Number\r\n"
              "12,40,40,40,1,0,N/A,0,4711\r\n"
              "5,80,70,90,2,0,59,59,");

    // A CSV target in a folder that does not exist fails with status 1, and the message names the
    // target.
    const TCliResult unwritable = Report({path, "--csv", folder + "/no/such/folder/table.csv"});
    EXPECT_EQ(unwritable.Status, 1);
    EXPECT_NE(unwritable.Err.find("no/such/folder/table.csv"), std::string::npos) << unwritable.Err;
}

// A bad line gives status 1, no table on standard output and no CSV file, so nothing is written
// before the whole file is read. Lines count from 1: the second line is named as 2.
TEST_F(ToolReportTest, BadLineIsNamedWithItsLineAndNothingIsPrinted)
{
    const std::string path = Write("records.crf", "5,100,90,False,False,0,,x\r\n"
                                                  "abc,101,80,False,False,0,,x\r\n"
                                                  "5,160,70,False,False,0,,x\r\n");
    const std::string csv = folder + "/table.csv";
    const TCliResult result = Report({path, "--csv", csv});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, path + ":2: 'abc' is not a valid integer value\n");
    EXPECT_FALSE(fs::exists(csv));
}

TEST_F(ToolReportTest, BadFieldIsShownShortAndVisible)
{
    const std::string good = "5,100,90,False,False,0,,x\r\n";
    // The explicit length 18 keeps the NUL, where a char* constructor would stop at it; the
    // literal is split after \0 so that the following "01" is not read as part of an octal escape.
    const std::string nul = Write("nul.crf", good + std::string("5,1\0" "01,80,,,0,,x\r\n", 18));
    TCliResult result = Report({nul});
    EXPECT_EQ(result.Status, 1);
    // The NUL is shown as \x00, followed by the 01 that came after it.
    EXPECT_EQ(result.Err, nul + ":2: '1\\x0001' is not a valid integer value\n");

    // A field of a million characters is shown as its first 60 followed by "...".
    const std::string huge = Write("huge.crf", good + "5," + std::string(1'000'000, 'x') + ",80\r\n");
    result = Report({huge});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err,
              huge + ":2: '" + std::string(60, 'x') + "...' is not a valid integer value\n");
}

TEST_F(ToolReportTest, UnreadableFileSaysWhy)
{
    const std::string path = Write("secret.crf", RepeatRecords);
    // The folder grants others execute only, so an unprivileged user can reach the file; the
    // file's own permissions then refuse it: none at all, or owner read only when the test runs as
    // root and the tool runs as another user.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(path, ::geteuid() == 0 ? fs::perms::owner_read : fs::perms::none);
    const TCliResult result = Report({path}, true);
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "telmora-cli: " + path + ": Permission denied\n");

    // A folder given as the record file gets its own message instead of a read error.
    fs::create_directory(folder + "/folder.crf");
    EXPECT_EQ(Report({folder + "/folder.crf"}).Err,
              "telmora-cli: " + folder + "/folder.crf: is a folder, not a record file\n");
}

TEST_F(ToolReportTest, MissingFileIsReportedNotShownEmpty)
{
    const std::string path = folder + "/missing.crf";
    // Status 1 and nothing on standard output, instead of an empty table.
    const TCliResult result = Report({path});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "telmora-cli: " + path + ": no such file\n");
}

TEST_F(ToolReportTest, EmptyFileSaysSoInsteadOfADate)
{
    // Status 0 and three lines, the first of them this message in place of the span line.
    const TCliResult result = Report({Write("empty.crf", "")});
    ASSERT_EQ(result.Status, 0) << result.Err;
    const std::vector<std::string> lines = SplitLines(result.Out);
    ASSERT_EQ(lines.size(), 3u) << result.Out;
    EXPECT_EQ(lines[0], "No records in this file");
}

// Each case must give status 2, a usage message on standard error and nothing on standard output.
// Rejected here: --gap 0, 30001, a word or no value; --sort 8 and -1; --ignore-repeats yes;
// unknown options; --every without --follow; --every 0, 0.05, 3601, exponent form or no value; two
// record files, or none.
TEST_F(ToolReportTest, BadOptionsGiveUsage)
{
    const std::string path = Write("records.crf", RepeatRecords);
    const std::vector<std::vector<std::string>> cases = {
        {path, "--gap", "0"},
        {path, "--gap", "30001"},
        {path, "--gap", "ten"},
        {path, "--gap"},
        {path, "--sort", "8"},
        {path, "--sort", "-1"},
        {path, "--ignore-repeats", "yes"},
        {path, "--colour"},
        {path, "--every", "2"},
        {path, "--follow", "--every", "0"},
        {path, "--follow", "--every", "0.05"},
        {path, "--follow", "--every", "3601"},
        {path, "--follow", "--every", "1e2"},
        {path, "--follow", "--every"},
        {path, path},
        {},
    };
    for (const auto& args : cases) {
        const TCliResult result = Report(args);
        EXPECT_EQ(result.Status, 2) << testing::PrintToString(args);
        EXPECT_EQ(result.Out, "");
        EXPECT_NE(result.Err.find("usage:"), std::string::npos) << result.Err;
    }
    // Both ends of the accepted --gap range, 1 and 30000, run normally.
    EXPECT_EQ(Report({path, "--gap", "30000"}).Status, 0);
    EXPECT_EQ(Report({path, "--gap", "1"}).Status, 0);
}

TEST_F(ToolReportTest, ExportRawWritesOneSensorsFile)
{
    // Sensor 5 here also takes the line with id "05" and the line with no RSSI value; the line of
    // sensor 6 is left out.
    const std::string records = Write("records.crf", std::string(RepeatRecords) + "05,200,,\r\n"
                                                                                  "6,130,50\r\n");
    const TCliResult result =
        Run("export-raw", {records, "--sensor", "5", "--out", folder + "/five.csv"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    // Standard output names the file written.
    EXPECT_EQ(result.Out, folder + "/five.csv\n");
    // Every record of the sensor is exported, the one at 101 s included; the record with no RSSI
    // gives an empty RSSI field, and the file ends with the END OF DATA line.
    EXPECT_EQ(ReadFileBytes(folder + "/five.csv"), "Time,RSSI,IDno=5,\r\n"
                                                    "00:01:40 18/Feb/82,90,\r\n"
                                                    "00:01:41 18/Feb/82,80,\r\n"
                                                    "00:02:40 18/Feb/82,70,\r\n"
                                                    "00:03:20 18/Feb/82,,\r\n"
                                                    "****END OF DATA****\r\n");
}

TEST_F(ToolReportTest, ExportAllReplacesEarlierExports)
{
    const std::string records = Write("records.crf", std::string(RepeatRecords) + "6,130,50\r\n");
    // Planted exports of sensors 99 and 98, which the record file does not hold, check that a run
    // removes earlier SensorNExport.csv files in its target folder.
    Write("Sensor99Export.csv", "from another record file");
    fs::create_directory(folder + "/out");
    Write("out/Sensor98Export.csv", "from another record file");

    TCliResult result = Run("export-all", {records});
    ASSERT_EQ(result.Status, 0) << result.Err;
    // One line on standard output per file written.
    EXPECT_EQ(result.Out, folder + "/Sensor5Export.csv\n" + folder + "/Sensor6Export.csv\n");
    EXPECT_FALSE(fs::exists(folder + "/Sensor99Export.csv"));
    EXPECT_EQ(ReadFileBytes(folder + "/Sensor6Export.csv"),
              "Time,RSSI,IDno=6,\r\n00:02:10 18/Feb/82,50,\r\n****END OF DATA****\r\n");

    // With --dir the files go to that folder; a --gap of 30 leaves the exported bytes the same as
    // before.
    result = Run("export-all", {records, "--dir", folder + "/out", "--gap", "30"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_FALSE(fs::exists(folder + "/out/Sensor98Export.csv"));
    EXPECT_EQ(ReadFileBytes(folder + "/out/Sensor5Export.csv"),
              ReadFileBytes(folder + "/Sensor5Export.csv"));
}

TEST_F(ToolReportTest, ExportErrorsAndUsage)
{
    const std::string records = Write("records.crf", RepeatRecords);
    const std::string bad = Write("bad.crf", std::string(RepeatRecords) + "5,x,1\r\n");
    struct TCase {
        std::string Command;
        std::vector<std::string> Args;
        int Status;
        std::string Err;
    };
    const std::vector<TCase> cases = {
        {"export-raw", {records, "--sensor", "5", "--out", folder + "/no/such/folder/x.csv"}, 1,
            "telmora-cli: Cannot create " + folder
                + "/no/such/folder/x.csv: No such file or directory (error 2)\n"},
        {"export-raw", {folder + "/missing.crf", "--sensor", "5", "--out", folder + "/x.csv"}, 1,
            "telmora-cli: " + folder + "/missing.crf: no such file\n"},
        {"export-raw", {bad, "--sensor", "5", "--out", folder + "/x.csv"}, 1,
            "telmora-cli: Line 4 of " + bad + ": 'x' is not a valid integer value. The export "
                "stopped there; " + folder + "/x.csv was not written.\n"},
        // The report of a file with a bad line lists no sensors to export.
        {"export-all", {bad}, 1, bad + ":4: 'x' is not a valid integer value\n"},
        {"export-raw", {records, "--out", folder + "/x.csv"}, 2, ""},
        {"export-raw", {records, "--sensor", "five", "--out", folder + "/x.csv"}, 2, ""},
        {"export-all", {records, "--gap", "0"}, 2, ""},
        {"export-all", {}, 2, ""},
    };
    for (const TCase& c : cases) {
        const TCliResult result = Run(c.Command, c.Args);
        EXPECT_EQ(result.Status, c.Status) << c.Command << " " << result.Err;
        // For status 1 the whole standard error is compared; for status 2 only the usage text is
        // looked for.
        if (c.Status == 1)
            EXPECT_EQ(result.Err, c.Err);
        else
            EXPECT_NE(result.Err.find("usage:"), std::string::npos) << result.Err;
    }
    // None of the failed runs left an export behind in the folder.
    EXPECT_FALSE(fs::exists(folder + "/Sensor5Export.csv"));
}

TEST_F(ToolReportTest, FollowPrintsAgainWhenTheFileGrowsUntilInterrupted)
{
    // The tool runs in the background with its output going to files, and the test drives it by
    // creating and then growing this record file.
    const std::string path = folder + "/live.crf";
    // Not there yet: a receiver that has not heard anything has written
    // no file. It is told once, and watched for.
    const pid_t pid = StartCli(TELMORA_CLI, folder, {"report", path, "--follow", "--every", "0.1",
                                                     "--sort", "4", "--descending"});
    ASSERT_GT(pid, 0);
    const auto out = [this] { return ReadFileBytes(OutPath()); };
    // The record file is created only after the missing-file message has appeared, so the tool has
    // looked at least once before the file existed.
    EXPECT_TRUE(WaitFor([this] {
        return ReadFileBytes(ErrPath()).find("no such file") != std::string::npos;
    }));

    Write("live.crf", RepeatRecords);
    // Four lines: span, blank line, header and the row of sensor 5.
    ASSERT_TRUE(WaitFor([&] { return SplitLines(out()).size() >= 4; })) << out();
    // Nothing changes: nothing is printed again.
    ::usleep(400000);
    // About four looks at the 0.1 s interval pass with the file unchanged, and still only the
    // first report is there.
    EXPECT_EQ(SplitLines(out()).size(), 4u) << out();

    {
        // The stream closes at the end of this block, so the new records are in the file before
        // the wait starts.
        std::ofstream more(path, std::ios::binary | std::ios::app);
        more << "9,200,50,False,False,777,,x\r\n"
             << "9,230,52,False,False,0,,x\r\n"
             << "9,260,54,False,False,0,,x\r\n";
    }
    // The report again after a blank line, in the same order: sensor 9 has
    // more transmissions now and comes first.
    ASSERT_TRUE(WaitFor([&] { return SplitLines(out()).size() >= 10; })) << out();
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // SIGINT must end the tool through a normal exit with status 0, not through the signal's
    // default action.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::vector<std::string> lines = SplitLines(out());
    ASSERT_EQ(lines.size(), 10u) << out();
    EXPECT_EQ(lines[0], "Data spans  00:01:40 18/Feb/82 to 00:02:40 18/Feb/82");
    EXPECT_EQ(Words(lines[3]),
              (std::vector<std::string>{"5", "80", "70", "90", "2", "0", "59", "59"}));
    EXPECT_EQ(lines[4], "");
    // The new span ends at 260 s, the time of the last record appended.
    EXPECT_EQ(lines[5], "Data spans  00:01:40 18/Feb/82 to 00:04:20 18/Feb/82");
    EXPECT_EQ(lines[7], lines[2]);
    // Sensor 9 has RSSI 50, 52 and 54, average 52, and intervals of 30 and 30 s; its three
    // transmissions put it above sensor 5's two in the descending sort.
    EXPECT_EQ(Words(lines[8]),
              (std::vector<std::string>{"9", "52", "50", "54", "3", "0", "30", "30", "777"}));
    EXPECT_EQ(Words(lines[9]),
              (std::vector<std::string>{"5", "80", "70", "90", "2", "0", "59", "59"}));
    // The missing file was told once, not at every look.
    const std::string err = ReadFileBytes(ErrPath());
    EXPECT_EQ(err, "telmora-cli: " + path + ": no such file\n");
}
