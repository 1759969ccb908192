// telmora-cli's output files under faults: an output aimed at the record
// file itself, a file system that takes only part of a file, a folder that
// cannot be written, and file names that are no valid UTF-8.

#include "testing/RunCli.h"
#include "testing/TempFolder.h"
#include "testing/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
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
