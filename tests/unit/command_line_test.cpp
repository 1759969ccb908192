/*
 * Checks ParseProgramArguments against a table of argument lists, and ProgramUsage against the
 * spellings the parser accepts. Each case gives the arguments with the expected help and version
 * flags, the record file name and whether a problem message is set. The cases cover the "--"
 * separator, a lone "-", Qt's own options with and without their values, unknown options and a
 * second file name.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table. Problem says only whether a message is expected, not its wording, and the
// other fields are still compared when it is set: "a.crf", "b.crf" keeps "a.crf" as well as
// reporting a problem.
struct TArgumentCase {
    std::vector<std::string> Args;
    bool Help;
    bool Version;
    std::string RecordFile;
    bool Problem;
};

class CommandLineTest : public ::testing::TestWithParam<TArgumentCase> {};

TEST_P(CommandLineTest, ReadsHelpVersionAndOneRecordFile)
{
    const TArgumentCase& c = GetParam();
    const TProgramArguments parsed = ParseProgramArguments(c.Args);
    EXPECT_EQ(parsed.ShowHelp, c.Help);
    EXPECT_EQ(parsed.ShowVersion, c.Version);
    // ShowPaths has no column of its own; the expectation is derived here, true exactly when the
    // first argument is "--paths".
    EXPECT_EQ(parsed.ShowPaths, !c.Args.empty() && c.Args[0] == "--paths");
    EXPECT_EQ(parsed.RecordFileName, c.RecordFile);
    // The parser's message is printed on failure, so a wrong verdict shows what it complained of.
    EXPECT_EQ(!parsed.Problem.empty(), c.Problem) << parsed.Problem;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(
        TArgumentCase{{}, false, false, "", false},
        TArgumentCase{{"day.crf"}, false, false, "day.crf", false},
        TArgumentCase{{"/home/tech/Reports/site 4.crf"}, false, false, "/home/tech/Reports/site 4.crf", false},
        TArgumentCase{{"--help"}, true, false, "", false},
        TArgumentCase{{"-h", "day.crf"}, true, false, "day.crf", false},
        TArgumentCase{{"--version"}, false, true, "", false},
        TArgumentCase{{"--paths"}, false, false, "", false},
        // A lone minus is a file name, not an option.
        TArgumentCase{{"-"}, false, false, "-", false},
        TArgumentCase{{"--", "-odd.crf"}, false, false, "-odd.crf", false},
        TArgumentCase{{"--", "--help"}, false, false, "--help", false},
        TArgumentCase{{"--records", "x.crf"}, false, false, "x.crf", true},
        TArgumentCase{{"--bogus-option"}, false, false, "", true},
        // Qt's own options, with their values, are Qt's.
        TArgumentCase{{"-platform", "offscreen", "day.crf"}, false, false, "day.crf", false},
        TArgumentCase{{"--platform", "offscreen", "day.crf"}, false, false, "day.crf", false},
        TArgumentCase{{"day.crf", "-style=fusion", "-reverse"}, false, false, "day.crf", false},
        TArgumentCase{{"-style", "fusion", "--help"}, true, false, "", false},
        TArgumentCase{{"--", "-platform"}, false, false, "-platform", false},
        // Without its value an option of Qt's is a mistake.
        TArgumentCase{{"day.crf", "-platform"}, false, false, "day.crf", true},
        TArgumentCase{{"-stylo=fusion"}, false, false, "", true},
        TArgumentCase{{"a.crf", "b.crf"}, false, false, "a.crf", true}));

// Each spelling the parser accepts, the "--" separator and the FILE placeholder must appear
// somewhere in the usage text, and a failure names the one missing.
TEST(CommandLineUsage, NamesEveryOptionTheParserTakes)
{
    const std::string usage = ProgramUsage();
    for (const char* option : {"--help", "-h", "--version", "--paths", "--", "FILE"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
