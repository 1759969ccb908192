// telmora-cli compare from the outside: the CSV file and the text table of
// a pair of surveys, the PDF, and what it says about missing, unreadable
// and bad files and bad options, with nothing half-written.

#include "testing/CompareFixture.h"
#include "testing/PdfText.h"
#include "testing/OutputLines.h"
#include "testing/RunCli.h"
#include "testing/TempFolder.h"
#include "testing/Unprivileged.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The lines of a CSV file, without their CR LF.
std::vector<std::string> CsvLines(const std::string& text)
{
    // CRs are stripped after splitting, so only a CR at the very end of a line is removed.
    std::vector<std::string> lines = SplitLines(text);
    for (std::string& line : lines) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    }
    return lines;
}

class ToolCompareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsValid());
        // Uses the canonical form of the temporary path, and every path the tests build and expect
        // in messages starts from it.
        folder = fs::canonical(temp.Path()).string();
        before = Write("before.crf", CompareFixtureBeforeText());
        after = Write("after.crf", CompareFixtureAfterText());
    }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = folder + "/" + name;
        // Binary mode writes CR LF line endings unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // With unprivileged set, UnprivilegedCommand's first element is the program run, and its other
    // elements plus TELMORA_CLI go in front of the arguments. For example, {X, a} gives X run with
    // a, the CLI path, compare and the rest.
    TCliResult Compare(std::vector<std::string> args, bool unprivileged = false) const
    {
        args.insert(args.begin(), "compare");
        if (!unprivileged)
            return RunCli(TELMORA_CLI, folder, args);
        std::vector<std::string> command = UnprivilegedCommand();
        command.push_back(TELMORA_CLI);
        args.insert(args.begin(), command.begin() + 1, command.end());
        return RunCli(command.front(), folder, args);
    }

    TTempFolder temp{"telmora-compare"};
    std::string folder;
    std::string before;
    std::string after;
};

} // namespace

TEST_F(ToolCompareTest, CsvHoldsBothFilesTheirSpansAndEveryRow)
{
    const std::string csv = folder + "/compare.csv";
    const TCliResult result = Compare({before, after, "--csv", csv});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "") << "a file asked for: nothing on standard output";
    EXPECT_EQ(result.Err, "");

    // A and B lines each hold the path and span, separated by two spaces, followed by the settings
    // line, then each row. Lines are joined by CR LF and the file has no final line ending.
    std::string expected = "A: " + before + "  " + CompareFixtureSpanBefore + "\r\nB: " + after
                           + "  " + CompareFixtureSpanAfter
                           + "\r\nGaps at or above 600 s, repeated signals ignored";
    for (const std::string& row : CompareFixtureJudgedCsvRows())
        expected += "\r\n" + row;
    EXPECT_EQ(ReadFileBytes(csv), expected);
}

TEST_F(ToolCompareTest, SortAndSettingsOptionsReachTheTable)
{
    const std::string csv = folder + "/sorted.csv";
    // Change column descending, best first: new, fixed, still failing (in
    // the rows' order), gone.
    TCliResult result = Compare({before, after, "--sort", "17", "--descending", "--csv", csv});
    ASSERT_EQ(result.Status, 0) << result.Err;
    std::vector<std::string> lines = CsvLines(ReadFileBytes(csv));
    // Three header lines, the column titles and five sensor rows; the rows start at index 4.
    ASSERT_EQ(lines.size(), 9u);
    std::vector<std::string> ids;
    for (std::size_t i = 4; i < lines.size(); ++i)
        ids.push_back(lines[i].substr(0, lines[i].find(',')));
    EXPECT_EQ(ids, (std::vector<std::string>{"4", "1", "2", "5", "3"}));

    // The gap and repeat options show in the settings line and change the figures.
    result = Compare({before, after, "--ignore-repeats", "off", "--gap", "3000", "--csv", csv});
    ASSERT_EQ(result.Status, 0) << result.Err;
    lines = CsvLines(ReadFileBytes(csv));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[2], "Gaps at or above 3000 s, repeated signals counted");
    // Gaps of 3000 s: sensor 1 passes in both, its RSSI p10 up by 11.
    EXPECT_EQ(lines[4], "1,4,4,2.1,4.0,60,75,15,50,61,2,0,3000,2600,,Good,Good,better");
    // Sensor 5 fails in both surveys under these settings too.
    EXPECT_EQ(lines[8], "5,3,1,1.5,1.0,40,55,15,10,55,0,0,300,0,12,Lost,Lost,still failing");
}

TEST_F(ToolCompareTest, WithoutAFileTheTableGoesToStandardOutput)
{
    const TCliResult result = Compare({before, after});
    ASSERT_EQ(result.Status, 0) << result.Err;
    std::vector<std::string> lines = SplitLines(result.Out);
    // Counted before the conclusion and its blank line are erased, after which every index drops
    // by two.
    ASSERT_EQ(lines.size(), 14u) << result.Out;
    EXPECT_EQ(lines[0], "The change fixed 1 sensor, broke 0; 2 still fail; site FAIL -> FAIL.");
    EXPECT_EQ(lines[1], "");
    lines.erase(lines.begin(), lines.begin() + 2);
    EXPECT_EQ(lines[0], "A: " + before + "  " + CompareFixtureSpanBefore);
    EXPECT_EQ(lines[1], "B: " + after + "  " + CompareFixtureSpanAfter);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(Words(lines[3]).front(), "Id");
    // Padded columns; an empty cell leaves blanks, so the words of a row
    // are its cells that are not empty.
    EXPECT_EQ(Words(lines[4]),
              (std::vector<std::string>{"1", "4", "4", "2.1", "4.0", "60", "75", "15", "50", "61",
                                        "3", "1", "3000", "2600", "Gaps", "Good", "fixed"}));
    // Sensor 3's row has fewer words because its empty cells leave only blanks.
    EXPECT_EQ(Words(lines[6]),
              (std::vector<std::string>{"3", "1", "0.5", "40", "40", "0", "0", "777", "Lost", "gone"}));
    // Cells are padded so that each value starts in the same column as its title.
    EXPECT_EQ(lines[3].find("Tx/h A"), lines[4].find("2.1")) << "cells line up under titles";
    EXPECT_EQ(lines[9], "");
    // The counts come after the table, and a blank line separates them.
    EXPECT_EQ(lines[10], "In A 4, in B 4, in both 3; fixed 1, still failing 2, same 0, new 1, gone 1.");
    EXPECT_EQ(lines[11].rfind("Better or worse: a sensor passing in both surveys whose RSSI p10 moved by more than 3", 0),
              0u);
}

TEST_F(ToolCompareTest, ProblemsWithEitherFileAreToldAsTheReportTellsThem)
{
    const std::string bad = Write("bad.crf", Lines({RecordLine(1, 100, 50), "1,abc,50"}));
    const std::string missing = folder + "/missing.crf";
    fs::create_directory(folder + "/folder.crf");
    const std::string csv = folder + "/kept.csv";
    struct Case {
        std::vector<std::string> Files;
        std::string Err;
    };
    // Each case must fail the same way whichever of the two files is at fault.
    const std::vector<Case> cases = {
        {{missing, after}, "telmora-cli: " + missing + ": no such file\n"},
        {{before, missing}, "telmora-cli: " + missing + ": no such file\n"},
        {{before, folder + "/folder.crf"},
         "telmora-cli: " + folder + "/folder.crf: is a folder, not a record file\n"},
        {{bad, after}, bad + ":2: 'abc' is not a valid integer value\n"},
        {{before, bad}, bad + ":2: 'abc' is not a valid integer value\n"},
    };
    for (const Case& c : cases) {
        // kept.csv is reset to "old" before each case, so any write to it would show.
        Write("kept.csv", "old");
        // Runs each case without and then with --csv. Either way the error is the same, nothing
        // goes to standard output, and the existing CSV stays as it was.
        for (const bool withCsv : {false, true}) {
            std::vector<std::string> args = c.Files;
            if (withCsv) {
                args.push_back("--csv");
                args.push_back(csv);
            }
            const TCliResult result = Compare(args);
            EXPECT_EQ(result.Status, 1) << c.Err;
            EXPECT_EQ(result.Out, "");
            EXPECT_EQ(result.Err, c.Err);
            EXPECT_EQ(ReadFileBytes(csv), "old") << "nothing written over " << c.Err;
        }
    }

    const std::string secret = Write("secret.crf", CompareFixtureAfterText());
    // Others may pass through the folder but not list it, so the unprivileged run reaches the
    // files by their full paths.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_exec);
    // Gives the file no permissions, or owner read only when the test runs as root. The
    // unprivileged run is expected to get Permission denied either way.
    fs::permissions(secret, ::geteuid() == 0 ? fs::perms::owner_read : fs::perms::none);
    const TCliResult result = Compare({before, secret}, true);
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "telmora-cli: " + secret + ": Permission denied\n");
}

TEST_F(ToolCompareTest, OutputsNeverReplaceARecordFileOrStayHalfWritten)
{
    // Naming either record file as the CSV target is refused with status 1, and both files keep
    // their bytes.
    for (const std::string& target : {before, after}) {
        const TCliResult result = Compare({before, after, "--csv", target});
        EXPECT_EQ(result.Status, 1);
        EXPECT_EQ(result.Err, "telmora-cli: could not write " + target + ": it is the record file "
                                  + target + "\n");
    }
    EXPECT_EQ(ReadFileBytes(before), CompareFixtureBeforeText());
    EXPECT_EQ(ReadFileBytes(after), CompareFixtureAfterText());

    // An output in a folder that does not exist fails, and the folder is not created.
    const TCliResult result = Compare({before, after, "--csv", folder + "/none/out.csv"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "telmora-cli: could not write " + folder
                              + "/none/out.csv: No such file or directory\n");
    EXPECT_FALSE(fs::exists(folder + "/none"));
}

TEST_F(ToolCompareTest, BadOptionsShowTheUsage)
{
    struct Case {
        std::vector<std::string> Args;
        std::string Problem;
    };
    // --sort 14 is refused even though it lies within 0 to 17, as the message says.
    const std::vector<Case> cases = {
        {{before}, "telmora-cli: compare: no second record file given"},
        {{}, "telmora-cli: compare: no record file given"},
        {{before, after, "third.crf"}, "telmora-cli: compare: unexpected argument 'third.crf'"},
        {{before, after, "--sort", "14"},
         "telmora-cli: --sort wants a column from 0 to 17 but 14 (the serial number), not '14'"},
        {{before, after, "--sort", "18"},
         "telmora-cli: --sort wants a column from 0 to 17 but 14 (the serial number), not '18'"},
        {{before, after, "--gap", "0"}, "telmora-cli: --gap wants whole seconds from 1 to 30000, not '0'"},
        {{"-", "-"}, "telmora-cli: compare: standard input can be only one of the two files"},
    };
    for (const Case& c : cases) {
        const TCliResult result = Compare(c.Args);
        EXPECT_EQ(result.Status, 2) << c.Problem;
        // The first line of standard error must be the problem itself, and the usage must follow
        // it.
        EXPECT_EQ(result.Err.substr(0, result.Err.find('\n')), c.Problem);
        EXPECT_NE(result.Err.find("telmora-cli compare A B"), std::string::npos);
    }
}

TEST_F(ToolCompareTest, PdfNamesBothFilesAndHoldsTheTable)
{
    const std::string pdf = folder + "/compare.pdf";
    const std::string csv = folder + "/both.csv";
    const TCliResult result = Compare({before, after, "--pdf", pdf, "--csv", csv});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    EXPECT_TRUE(fs::exists(csv));
    // The whole table must fit on a single page.
    const std::vector<std::string> pages = testsupport::PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    const std::string& page = pages[0];
    // A and B show file names, not full paths.
    for (const std::string& text :
         {std::string("The change fixed 1 sensor, broke 0; 2 still fail; site FAIL -> FAIL."),
          std::string("A: before.crf"), std::string("B: after.crf"), std::string(CompareFixtureSpanAfter),
          std::string("Tx/h A"), std::string("TXint Max B"), std::string("verdict B"), std::string("fixed"),
          std::string("gone")})
        EXPECT_NE(page.find(text), std::string::npos) << text << " in\n" << page;
    EXPECT_TRUE(std::regex_search(page, std::regex("Page\\s+1\\s+of\\s+1"))) << page;
    // Landscape: wider than high.
    const std::string info = [&] {
        std::string out;
        if (std::FILE* pipe = ::popen(("pdfinfo '" + pdf + "' 2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, n);
            ::pclose(pipe);
        }
        return out;
    }();
    std::smatch size;
    // pdfinfo gives the page size in points, width first.
    ASSERT_TRUE(std::regex_search(info, size, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts")))
        << info;
    EXPECT_GT(std::stod(size[1]), std::stod(size[2])) << info;

    // The record file is never the PDF's target.
    const TCliResult refused = Compare({before, after, "--pdf", after});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Err, "telmora-cli: could not write " + after + ": it is the record file "
                               + after + "\n");
    EXPECT_EQ(ReadFileBytes(after), CompareFixtureAfterText());
}

TEST_F(ToolCompareTest, JudgedPairPdfGivesTheConclusionAndTheChangeOfEachSensor)
{
    const std::string a = Write("yard-before.crf", CompareJudgedText(false));
    const std::string b = Write("yard-after.crf", CompareJudgedText(true));
    // Details files named after each record file put the site name in front of the file name on
    // the A and B lines.
    Write("yard-before.survey.ini", CompareJudgedDetailsText("North yard"));
    Write("yard-after.survey.ini", CompareJudgedDetailsText("North yard"));
    const std::string pdf = folder + "/judged.pdf";
    const TCliResult result = Compare({a, b, "--pdf", pdf});
    ASSERT_EQ(result.Status, 0) << result.Err;
    const std::string text = testsupport::PdfText(pdf, true);
    EXPECT_NE(text.find("The change fixed 1 sensor, broke 1; 2 still fail; site FAIL -> FAIL."), std::string::npos)
        << text;
    EXPECT_NE(text.find("A: North yard, yard-before.crf"), std::string::npos) << text;
    EXPECT_NE(text.find("B: North yard, yard-after.crf"), std::string::npos) << text;
    // The temporary folder's path must not appear anywhere in the text.
    EXPECT_EQ(text.find(folder), std::string::npos) << "names, not paths";
    // The counts and the tolerances under the conclusion, above the table.
    const std::size_t conclusion = text.find("site FAIL -> FAIL.");
    // Offsets in the extracted text give the order of the conclusion, counts, tolerances and
    // column titles on the page.
    const std::size_t counts = text.find("In A 6, in B 6, in both 5; fixed 1, newly failing 1, still failing 2, better 1, same 1, new 1, gone 1.");
    const std::size_t tolerances = text.find("Better or worse: a sensor passing in both surveys");
    const std::size_t titles = text.find("Tx/h A");
    ASSERT_NE(counts, std::string::npos) << text;
    ASSERT_NE(tolerances, std::string::npos) << text;
    EXPECT_LT(conclusion, counts);
    EXPECT_LT(counts, tolerances);
    EXPECT_LT(tolerances, titles);
    // The tolerances' sentence wraps within the page: its end is printed too.
    EXPECT_NE(text.find("a smaller move is the same."), std::string::npos) << text;
    // Each sensor's row ends in its verdicts and change.
    struct TCase {
        const char* ID;
        const char* Ending;
    };
    for (const TCase& c : {TCase{"1", "Weak\\s+Good\\s+fixed"}, TCase{"2", "Good\\s+Weak\\s+newly failing"},
                           TCase{"3", "Weak\\s+Weak\\s+still failing"}, TCase{"4", "Good\\s+Good\\s+same"},
                           TCase{"5", "Good\\s+Good\\s+better"}, TCase{"6", "Not heard\\s+Not heard\\s+still failing"},
                           TCase{"90", "Unexpected\\s+gone"}, TCase{"91", "Unexpected\\s+new"}}) {
        // Matches a whole line that starts with the ID and ends with the verdicts and the change.
        // The whitespace required after the ID keeps an ID from matching a longer one that starts
        // with the same digits.
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string("\\n\\s*") + c.ID + "\\s[^\\n]*" + c.Ending + "\\s*\\n")))
            << c.ID;
    }
}
