// telmora-cli at its edges, as scripts meet it: record files that arrive
// on a pipe, the settings file of the window, the usage and its status,
// arguments after "--", options without their value, and the program that
// paints when it is missing.

#include "testing/RunCli.h"
#include "testing/TempFolder.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Two sensors, a repeat, a gap of 40 s and one of 700 s: the gap and
// repeat settings change every figure of sensor 5.
const char Records[] = "5,100,90,False,False,0,,x\r\n"
                       "6,120,40,False,False,777,,x\r\n"
                       "5,101,80,False,False,0,,x\r\n"
                       "5,141,70,False,False,0,,x\r\n"
                       "5,841,60,False,False,0,,x\r\n";

const char* const AllCommands[] = {"decode", "report", "chart", "export-raw", "export-all", "print"};

class ToolEdgesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.IsValid()); }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        return temp.Write(name, bytes);
    }

    TCliResult Cli(const std::vector<std::string>& args) const
    {
        return RunCli(TELMORA_CLI, folder, args);
    }

    // A shell command line in the test's folder, with telmora-cli as $CLI.
    TCliResult Shell(const std::string& script) const
    {
        return RunCli("/bin/bash", folder, {"-c", "cd \"$DIR\" && " + script},
                      {"LC_ALL=C", "PATH=/usr/bin:/bin", std::string("CLI=") + TELMORA_CLI,
                       "DIR=" + folder});
    }

    TTempFolder temp{"telmora-cli-edges"};
    const std::string folder = temp.Path();
};

} // namespace

TEST_F(ToolEdgesTest, ARecordFileOnAPipeGivesWhatTheFileGives)
{
    const std::string records = Write("records.crf", Records);
    const TCliResult fromFile = Cli({"report", records, "--sort", "4"});
    ASSERT_EQ(fromFile.Status, 0) << fromFile.Err;
    ASSERT_NE(fromFile.Out.find("777"), std::string::npos);

    // Standard input as "-" and as /dev/stdin, a pipe of the shell, a FIFO.
    const std::vector<std::string> streams = {
        "cat records.crf | \"$CLI\" report - --sort 4",
        "cat records.crf | \"$CLI\" report /dev/stdin --sort 4",
        "\"$CLI\" report <(cat records.crf) --sort 4",
        "mkfifo fifo && { cat records.crf > fifo & } && \"$CLI\" report fifo --sort 4",
    };
    for (const std::string& script : streams) {
        const TCliResult result = Shell(script);
        EXPECT_EQ(result.Status, 0) << script << ": " << result.Err;
        EXPECT_EQ(result.Out, fromFile.Out) << script;
        EXPECT_EQ(result.Err, "") << script;
        fs::remove(folder + "/fifo");
    }

    // A line that stops the load is named by the name given.
    Write("bad.crf", std::string(Records) + "5,x,1\r\n");
    const TCliResult bad = Shell("cat bad.crf | \"$CLI\" report -");
    EXPECT_EQ(bad.Status, 1);
    EXPECT_EQ(bad.Err, "-:6: 'x' is not a valid integer value\n");

    // The exports read the stream whole, as they read the file.
    ASSERT_EQ(Cli({"export-raw", records, "--sensor", "5", "--out", folder + "/file.csv"}).Status, 0);
    TCliResult result =
        Shell("cat records.crf | \"$CLI\" export-raw - --sensor 5 --out pipe.csv");
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadFileBytes(folder + "/pipe.csv"), ReadFileBytes(folder + "/file.csv"));
    result = Shell("mkdir out && cat records.crf | \"$CLI\" export-all - --dir out");
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadFileBytes(folder + "/out/Sensor5Export.csv"), ReadFileBytes(folder + "/file.csv"));
    EXPECT_TRUE(fs::exists(folder + "/out/Sensor6Export.csv"));

    // What a stream cannot give is refused before anything is read or written.
    result = Shell("cat records.crf | \"$CLI\" export-all -");
    EXPECT_EQ(result.Status, 2);
    EXPECT_NE(result.Err.find("give the folder with --dir"), std::string::npos) << result.Err;
    result = Shell("cat records.crf | \"$CLI\" report - --follow");
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err.find("cannot be followed"), std::string::npos) << result.Err;
}

TEST_F(ToolEdgesTest, TheSettingsFileGivesTheWindowsGapAndRepeats)
{
    const std::string records = Write("records.crf", Records);
    const std::string settings =
        Write("tm.ini", "[Comms]\r\nPort=3\r\n[SignalStrength]\r\nGapIntervalSecs=30\r\n"
                        "IgnoreRepeats=0\r\n");
    const std::string empty = Write("empty.ini", "");

    struct Case {
        std::vector<std::string> withSettings;
        std::vector<std::string> same;
    };
    const std::vector<Case> cases = {
        {{"--settings", settings}, {"--gap", "30", "--ignore-repeats", "off"}},
        // The command line wins over the file, whatever the order.
        {{"--gap", "600", "--settings", settings}, {"--gap", "600", "--ignore-repeats", "off"}},
        {{"--settings", settings, "--ignore-repeats", "on"}, {"--gap", "30"}},
        // Keys missing: the window's defaults.
        {{"--settings", empty}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> a = {"report", records};
        a.insert(a.end(), c.withSettings.begin(), c.withSettings.end());
        std::vector<std::string> b = {"report", records};
        b.insert(b.end(), c.same.begin(), c.same.end());
        const TCliResult withSettings = Cli(a);
        const TCliResult same = Cli(b);
        EXPECT_EQ(withSettings.Status, 0) << withSettings.Err;
        EXPECT_EQ(withSettings.Out, same.Out) << testing::PrintToString(c.withSettings);
    }
    // The settings do change the report: otherwise the cases show nothing.
    EXPECT_NE(Cli({"report", records, "--settings", settings}).Out, Cli({"report", records}).Out);

    // Every command that loads a file takes it.
    const std::vector<std::vector<std::string>> commands = {
        {"chart", records, "--sensor", "5", "--kind", "interval", "--settings", settings},
        {"export-all", records, "--dir", folder, "--settings", settings},
        {"print", records, "--pdf", folder + "/report.pdf", "--settings", settings},
    };
    for (const auto& args : commands) {
        const TCliResult result = Cli(args);
        EXPECT_EQ(result.Status, 0) << args[0] << ": " << result.Err;
    }
    // The interval chart counts the 40 s interval as a gap with the file's 30 s.
    const TCliResult chart = Cli(commands[0]);
    const TCliResult defaults = Cli({"chart", records, "--sensor", "5", "--kind", "interval"});
    EXPECT_NE(chart.Out, defaults.Out);
    EXPECT_EQ(chart.Out, Cli({"chart", records, "--sensor", "5", "--kind", "interval", "--gap",
                              "30", "--ignore-repeats", "off"})
                             .Out);

    // A settings file or a details file that is not there is a mistake,
    // not the defaults: told in one line naming it, as a file that cannot
    // be read (status 1), not as a bad command line (2).
    const std::string missingFile = folder + "/missing.ini";
    const std::vector<std::vector<std::string>> missing = {
        {"report", records, "--settings", missingFile},
        {"timeline", records, "--settings", missingFile},
        {"survey-report", records, "--pdf", folder + "/s.pdf", "--settings", missingFile},
        {"survey-report", records, "--pdf", folder + "/s.pdf", "--details", missingFile},
    };
    for (const auto& args : missing) {
        const TCliResult result = Cli(args);
        EXPECT_EQ(result.Status, 1) << testing::PrintToString(args);
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(result.Err, "telmora-cli: " + args[args.size() - 2] + ": cannot read " + missingFile
                                  + ": No such file or directory (error 2)\n");
    }
}

TEST_F(ToolEdgesTest, UsageGoesWhereItIsWantedAndListsEveryCommand)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        bool toStdout;
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, true},
        {{"-h"}, 0, true},
        {{"report", "--help"}, 0, true},
        {{"chart", "--help"}, 0, true},
        {{}, 2, false},
        {{"colour"}, 2, false},
        {{"report"}, 2, false},
    };
    for (const Case& c : cases) {
        const TCliResult result = Cli(c.args);
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(result.Status, c.status);
        const std::string& usage = c.toStdout ? result.Out : result.Err;
        EXPECT_EQ(c.toStdout ? result.Err : result.Out, "");
        for (const char* command : AllCommands)
            EXPECT_NE(usage.find(std::string("telmora-cli ") + command + " "), std::string::npos)
                << command << " missing from:\n"
                << usage;
    }
}

TEST_F(ToolEdgesTest, ArgumentsAfterTheEndOfOptionsAndMissingValues)
{
    // A record file whose name starts with a minus sign.
    Write("-x.crf", Records);
    TCliResult result = Shell("\"$CLI\" report --sort 4 -- -x.crf");
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find("777"), std::string::npos);
    result = Shell("\"$CLI\" report -x.crf");
    EXPECT_EQ(result.Status, 2);
    EXPECT_NE(result.Err.find("unexpected argument '-x.crf'"), std::string::npos) << result.Err;

    const std::string records = Write("records.crf", Records);
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"report", records, "--csv"}, "telmora-cli: --csv needs a file name\n"},
        {{"report", records, "--gap"}, "telmora-cli: --gap needs whole seconds\n"},
        {{"report", records, "--settings"}, "telmora-cli: --settings needs a file name\n"},
        {{"export-raw", records, "--out", "x.csv", "--sensor"}, "telmora-cli: --sensor needs a sensor ID\n"},
        {{"chart", records, "--sensor", "5", "--kind"}, "telmora-cli: --kind needs rssi or interval\n"},
        {{"decode", "--records"}, "telmora-cli: --records needs a file name\n"},
    };
    for (const auto& [args, said] : cases) {
        result = Cli(args);
        EXPECT_EQ(result.Status, 2) << testing::PrintToString(args);
        EXPECT_EQ(result.Err.substr(0, said.size()), said) << result.Err;
    }
}

TEST_F(ToolEdgesTest, AnExportOfASensorWithNoLinesIsAnError)
{
    const std::string records = Write("records.crf", Records);
    const TCliResult result =
        Cli({"export-raw", records, "--sensor", "9", "--out", folder + "/nine.csv"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "telmora-cli: sensor 9 has no lines in " + records + ": " + folder
                              + "/nine.csv not written\n");
    EXPECT_FALSE(fs::exists(folder + "/nine.csv"));
}

TEST_F(ToolEdgesTest, WithoutThePaintingProgramItsCommandsSayWhereTheyLooked)
{
    // telmora-cli alone, without telmora-cli-painting beside it or below.
    fs::create_directories(folder + "/bin");
    const std::string alone = folder + "/bin/telmora-cli";
    fs::copy_file(TELMORA_CLI, alone);
    const std::string records = Write("records.crf", Records);

    TCliResult result = RunCli(alone, folder, {"chart", records, "--sensor", "5", "--kind", "rssi"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find(folder + "/bin/telmora-cli-painting"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find(folder + "/libexec/telmora/telmora-cli-painting"), std::string::npos)
        << result.Err;
    EXPECT_EQ(result.Err.find("unknown command"), std::string::npos) << result.Err;

    // The usage is its own, whole, without the painting program.
    result = RunCli(alone, folder, {"--help"});
    EXPECT_EQ(result.Status, 0);
    for (const char* command : AllCommands)
        EXPECT_NE(result.Out.find(std::string("telmora-cli ") + command + " "), std::string::npos)
            << command;
    // Its other commands need nothing else.
    result = RunCli(alone, folder, {"report", records});
    EXPECT_EQ(result.Status, 0) << result.Err;
}
