// telmora-cli's output files under faults: an output aimed at one of the
// command's inputs, a file system that takes only part of a file, standard
// output that takes nothing more, a command stopped by a signal part-way,
// a folder that cannot be written, and file names that are no valid UTF-8.

#include "testing/RunCli.h"
#include "testing/TempFolder.h"
#include "testing/Unprivileged.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char Records[] = "5,100,90,False,False,0,,x\r\n"
                       "5,101,80,False,False,0,,x\r\n"
                       "5,160,70,False,False,0,,x\r\n"
                       "6,170,60,False,False,0,,x\r\n";

// Many lines of sensor 5 and a hundred sensors more: every output is
// longer than the size limit below.
std::string ManyRecords()
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "5," + std::to_string(100 + i * 7) + "," + std::to_string(40 + i % 150)
                + ",False,False,0,,x\r\n";
    for (int id = 6; id < 106; ++id)
        text += std::to_string(id) + "," + std::to_string(3000 + id) + ",90,False,False,0,,x\r\n";
    return text;
}

// Below the size of each output, above that of a message on stderr.
constexpr int SizeLimit = 300;

class ToolOutputsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.IsValid()); }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        return temp.Write(name, bytes);
    }

    // args: the command and its arguments; prefix: a program that runs
    // telmora-cli (prlimit, setpriv) with its own arguments.
    TCliResult Run(std::vector<std::string> args, std::vector<std::string> prefix = {}) const
    {
        if (prefix.empty())
            return RunCli(TELMORA_CLI, folder, args);
        std::vector<std::string> all(prefix.begin() + 1, prefix.end());
        all.push_back(TELMORA_CLI);
        all.insert(all.end(), args.begin(), args.end());
        return RunCli(prefix.front(), folder, all);
    }

    // A shell command line in the test's folder, with telmora-cli as $CLI.
    TCliResult Shell(const std::string& script) const
    {
        return RunCli("/bin/bash", folder, {"-c", "cd \"$DIR\" && " + script},
                      {"LC_ALL=C", "PATH=/usr/bin:/bin", std::string("CLI=") + TELMORA_CLI,
                       "DIR=" + folder});
    }

    // The hidden temporary files left in a folder.
    std::vector<std::string> TemporaryFiles(const std::string& where) const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(where)) {
            const std::string name = entry.path().filename().string();
            if (name.front() == '.' && entry.path().extension() == ".tmp")
                found.push_back(name);
        }
        return found;
    }

    TTempFolder temp{"telmora-cli-outputs"};
    const std::string folder = temp.Path();
};

// Every command that writes a file, aimed at out.
std::vector<std::vector<std::string>> OutputCommands(const std::string& records,
                                                     const std::string& out)
{
    return {
        {"export-raw", records, "--sensor", "5", "--out", out},
        {"report", records, "--csv", out},
        {"chart", records, "--sensor", "5", "--kind", "rssi", "--csv", out},
        {"chart", records, "--sensor", "5", "--kind", "rssi", "--png", out},
        {"chart", records, "--sensor", "5", "--kind", "rssi", "--pdf", out},
        {"print", records, "--pdf", out},
    };
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += word + " ";
    return text;
}

} // namespace

TEST_F(ToolOutputsTest, NoOutputReplacesTheRecordFile)
{
    const std::string records = Write("r.crf", Records);
    // The same file under another name: a hard link, and a path through "..".
    ASSERT_EQ(::link(records.c_str(), (folder + "/alias.csv").c_str()), 0);
    ASSERT_TRUE(fs::create_directory(folder + "/sub"));
    for (const std::string& out : {records, folder + "/alias.csv", folder + "/sub/../r.crf"}) {
        for (const auto& command : OutputCommands(records, out)) {
            const TCliResult result = Run(command);
            EXPECT_EQ(result.Status, 1) << Joined(command) << result.Err;
            EXPECT_NE(result.Err.find("it is the record file " + records), std::string::npos)
                << Joined(command) << result.Err;
            EXPECT_EQ(ReadFileBytes(records), Records) << Joined(command);
        }
    }

    // A record file named like an export is neither deleted nor written
    // over by export-all; the other earlier exports go.
    const std::string named = Write("Sensor9Export.csv", Records);
    Write("Sensor77Export.csv", "an earlier export\r\n");
    TCliResult result = Run({"export-all", named});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadFileBytes(named), Records);
    EXPECT_FALSE(fs::exists(folder + "/Sensor77Export.csv"));
    EXPECT_TRUE(fs::exists(folder + "/Sensor5Export.csv"));

    // ... and refused when one of its exports would be the record file.
    const std::string clash = Write("Sensor5Export.csv", Records);
    result = Run({"export-all", clash});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find("it is the record file " + clash), std::string::npos) << result.Err;
    EXPECT_EQ(ReadFileBytes(clash), Records);
}

TEST_F(ToolOutputsTest, NoOutputReplacesAnyInputOfTheCommand)
{
    Write("r.crf", Records);
    Write("other.crf", Records);
    Write("tm.ini", "[SignalStrength]\r\nGapIntervalSecs=30\r\n");
    Write("site.ini", "[Survey]\r\nSite=North yard\r\n");
    Write("r.survey.ini", "[Survey]\r\nSite=South yard\r\n");
    Write("Sensor5Export.csv", Records);
    struct Case {
        std::string script;
        std::string input;
        std::string said;
    };
    const std::string fromStdin = "it is the record file - (standard input)";
    const std::vector<Case> cases = {
        // The record file read from standard input, by ten commands.
        {"report - --csv r.crf < r.crf", "r.crf", fromStdin},
        {"export-raw - --sensor 5 --out r.crf < r.crf", "r.crf", fromStdin},
        {"export-all - --dir . < Sensor5Export.csv", "Sensor5Export.csv",
         "it is the record file - (standard input)"},
        {"chart - --sensor 5 --kind rssi --csv r.crf < r.crf", "r.crf", fromStdin},
        {"chart - --sensor 5 --kind rssi --png r.crf < r.crf", "r.crf", fromStdin},
        {"print - --pdf r.crf < r.crf", "r.crf", fromStdin},
        {"survey-report - --pdf r.crf < r.crf", "r.crf", fromStdin},
        {"timeline - --csv r.crf < r.crf", "r.crf", fromStdin},
        {"timeline - --pdf r.crf < r.crf", "r.crf", fromStdin},
        {"compare other.crf - --csv r.crf < r.crf", "r.crf", fromStdin},
        {"compare - other.crf --pdf r.crf < r.crf", "r.crf", fromStdin},
        {"decode --records r.crf < r.crf", "r.crf", "it is the receiver input - (standard input)"},
        // The settings file and the survey details.
        {"report r.crf --settings tm.ini --csv tm.ini", "tm.ini", "it is the settings file tm.ini"},
        {"timeline r.crf --settings tm.ini --png tm.ini", "tm.ini", "it is the settings file tm.ini"},
        {"survey-report r.crf --details site.ini --pdf site.ini", "site.ini",
         "it is the survey details site.ini"},
        {"survey-report r.crf --pdf ./r.survey.ini", "r.survey.ini", "it is the survey details"},
        // Standard output appended to an input.
        {"timeline r.crf >> r.crf", "r.crf", "standard output: it is the record file r.crf"},
        {"report r.crf --settings tm.ini >> tm.ini", "tm.ini", "standard output: it is the settings file"},
        {"decode >> r.crf < r.crf", "r.crf", "standard output: it is the receiver input"},
    };
    for (const Case& c : cases) {
        const std::string before = ReadFileBytes(folder + "/" + c.input);
        const TCliResult result = Shell("\"$CLI\" " + c.script);
        EXPECT_EQ(result.Status, 1) << c.script << "\n" << result.Err;
        EXPECT_NE(result.Err.find("could not write"), std::string::npos) << c.script << result.Err;
        EXPECT_NE(result.Err.find(c.said), std::string::npos) << c.script << "\n" << result.Err;
        EXPECT_EQ(ReadFileBytes(folder + "/" + c.input), before) << c.script;
        EXPECT_EQ(result.Out, "") << c.script;
    }
    // Standard input that is no file, and /dev/null both ways, are no input
    // to keep.
    TCliResult result = Shell("cat r.crf | \"$CLI\" report - --csv piped.csv");
    EXPECT_EQ(result.Status, 0) << result.Err;
    result = Shell("\"$CLI\" report - --csv /dev/null < /dev/null");
    EXPECT_EQ(result.Status, 0) << result.Err;
}

TEST_F(ToolOutputsTest, AFailedWriteToStandardOutputEndsTheCommandWithItsCause)
{
    Write("r.crf", Records);
    Write("many.crf", ManyRecords());
    const std::string full = "could not write standard output: No space left on device\n";
    const std::string tooLarge = "could not write standard output: File too large\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\"$CLI\" report r.crf > /dev/full", full},
        {"\"$CLI\" report many.crf > /dev/full", full},
        {"\"$CLI\" timeline many.crf --bin 1 > /dev/full", full},
        {"\"$CLI\" chart r.crf --sensor 5 --kind rssi > /dev/full", full},
        {"\"$CLI\" compare r.crf many.crf > /dev/full", full},
        {"\"$CLI\" export-all many.crf --dir out > /dev/full", full},
        {"\"$CLI\" --help > /dev/full", full},
        {"printf '10000000000000\\n' | \"$CLI\" decode --now '2026-01-01 00:00:00' > /dev/full", full},
        // A file size limit on standard output: the write fails with EFBIG.
        {"(ulimit -f 1; \"$CLI\" timeline many.crf --bin 1 > t.csv)", tooLarge},
        {"(ulimit -f 1; \"$CLI\" report many.crf > t.txt)", tooLarge},
    };
    fs::create_directory(folder + "/out");
    for (const auto& [script, said] : cases) {
        const TCliResult result = Shell(script);
        EXPECT_EQ(result.Status, 1) << script << "\n" << result.Err;
        EXPECT_NE(result.Err.find("telmora-cli: " + said), std::string::npos) << script << "\n"
                                                                            << result.Err;
    }
    // The same commands with room for what they write succeed.
    EXPECT_EQ(Shell("\"$CLI\" timeline many.crf --bin 1 > t.csv").Status, 0);
    EXPECT_GT(fs::file_size(folder + "/t.csv"), 1024u);
}

TEST_F(ToolOutputsTest, AStopSignalLeavesNoTemporaryFile)
{
    // Enough sensors for export-all to hold a hidden temporary file for
    // each while it reads the record file.
    std::string text;
    for (int line = 0; line < 40; ++line)
        for (int id = 1; id <= 3000; ++id)
            text += std::to_string(id) + "," + std::to_string(1000 + line * 60) + ",70,False,False,0,,x\r\n";
    const std::string records = Write("big.crf", text);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        const std::string out = folder + "/out" + std::to_string(signalNumber);
        ASSERT_TRUE(fs::create_directory(out));
        // Stopped while its temporary files are there; a run that ends
        // first is tried again.
        bool stopped = false;
        for (int attempt = 0; attempt < 20 && !stopped; ++attempt) {
            const pid_t pid = StartCli(TELMORA_CLI, folder, {"export-all", records, "--dir", out});
            ASSERT_GT(pid, 0);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (TemporaryFiles(out).empty() && std::chrono::steady_clock::now() < until
                   && ::waitpid(pid, nullptr, WNOHANG) == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            stopped = ::kill(pid, signalNumber) == 0;
            int status = 0;
            ::waitpid(pid, &status, 0);
            stopped = stopped && WIFSIGNALED(status) && WTERMSIG(status) == signalNumber;
        }
        ASSERT_TRUE(stopped) << "export-all always ended before the signal";
        EXPECT_EQ(TemporaryFiles(out), std::vector<std::string>{});
    }
}

TEST_F(ToolOutputsTest, ALaterRunRemovesTheTemporaryFilesOfDeadProcesses)
{
    const std::string records = Write("r.crf", Records);
    // The number of a process that has ended, and that of one that runs.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = ".Sensor5Export.csv." + std::to_string(child) + "-7.tmp";
    const std::string deadPrint = ".report.pdf." + std::to_string(child) + "-1.tmp";
    const std::string alive = ".Sensor6Export.csv." + std::to_string(::getpid()) + "-2.tmp";
    // Names like them that are no temporary file of ours stay too.
    const std::vector<std::string> others = {"." + std::to_string(child) + "-1.tmp",
                                             ".notes." + std::to_string(child) + ".tmp",
                                             "x.csv." + std::to_string(child) + "-1.tmp"};
    for (const std::string& name : {dead, deadPrint, alive})
        Write(name, "left over");
    for (const std::string& name : others)
        Write(name, "someone else's");

    const TCliResult result = Run({"export-all", records});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_FALSE(fs::exists(folder + "/" + dead));
    EXPECT_FALSE(fs::exists(folder + "/" + deadPrint));
    EXPECT_TRUE(fs::exists(folder + "/" + alive));
    for (const std::string& name : others)
        EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
}

TEST_F(ToolOutputsTest, CommandsThatPaintSayNothingOnAMachineWithoutASession)
{
    // As from cron or ssh: no XDG_RUNTIME_DIR, no display.
    const std::string records = Write("r.crf", Records);
    const std::vector<std::vector<std::string>> commands = {
        {"chart", records, "--sensor", "5", "--kind", "rssi", "--png", folder + "/c.png"},
        {"print", records, "--pdf", folder + "/p.pdf"},
        {"timeline", records, "--png", folder + "/t.png"},
        {"survey-report", records, "--pdf", folder + "/s.pdf"},
        {"compare", records, records, "--pdf", folder + "/c.pdf"},
    };
    for (const auto& command : commands) {
        const TCliResult result = RunCli(TELMORA_CLI, folder, command, {"LC_ALL=C", "HOME=" + folder});
        EXPECT_EQ(result.Status, 0) << Joined(command) << result.Err;
        EXPECT_EQ(result.Err, "") << Joined(command);
    }
}

TEST_F(ToolOutputsTest, AFileThatCannotBeWrittenWholeKeepsTheOldOne)
{
    const std::string records = Write("r.crf", ManyRecords());
    // Room for the start of each output, not for all of it: the write
    // fails part-way with EFBIG (telmora-cli ignores SIGXFSZ).
    const std::vector<std::string> limited = {"/usr/bin/prlimit",
                                              "--fsize=" + std::to_string(SizeLimit), "--"};
    const std::string old = "the old content\r\n";
    for (const auto& command : OutputCommands(records, folder + "/out")) {
        Write("out", old);
        const TCliResult result = Run(command, limited);
        EXPECT_EQ(result.Status, 1) << Joined(command) << result.Err;
        EXPECT_NE(result.Err.find("out: File too large"), std::string::npos)
            << Joined(command) << result.Err;
        EXPECT_EQ(ReadFileBytes(folder + "/out"), old) << Joined(command);
        // No temporary file is left beside it.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left.size(), 4u) << Joined(command);
    }
}

TEST_F(ToolOutputsTest, AReadOnlyFolderIsToldWithTheReason)
{
    const std::string records = Write("r.crf", Records);
    ASSERT_TRUE(fs::create_directory(folder + "/locked"));
    ASSERT_EQ(::chmod((folder + "/locked").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    for (const auto& command : OutputCommands(records, folder + "/locked/out")) {
        const TCliResult result = Run(command, UnprivilegedCommand());
        EXPECT_EQ(result.Status, 1) << Joined(command) << result.Err;
        EXPECT_NE(result.Err.find("Permission denied"), std::string::npos)
            << Joined(command) << result.Err;
        // Qt's own words never stand in for ours.
        EXPECT_EQ(result.Err.find("QPainter"), std::string::npos) << result.Err;
        EXPECT_FALSE(fs::exists(folder + "/locked/out"));
    }
}

TEST_F(ToolOutputsTest, NamesThatAreNoValidTextAreKept)
{
    const std::string records = Write("r.crf", Records);
    // "lat" and a Latin-1 e-acute: no UTF-8.
    const std::string name = folder + "/lat\xe9";
    for (const auto& command : OutputCommands(records, name)) {
        const TCliResult result = Run(command, {"/usr/bin/env", "LC_ALL=C.UTF-8"});
        EXPECT_EQ(result.Status, 0) << Joined(command) << result.Err;
        EXPECT_TRUE(fs::exists(name)) << Joined(command);
        EXPECT_GT(fs::file_size(name), 0u) << Joined(command);
        fs::remove(name);
        // Nothing else was made under another name.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 3)
            << Joined(command);
    }
}
