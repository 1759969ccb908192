// telmora-cli print from the outside, with no display and no Qt settings:
// the pages of a 120-sensor report in reading order, sorting, copies, the
// paper of the locale, and what it says about bad options and files.

#include "testing/PdfText.h"
#include "testing/RunCli.h"
#include "testing/TempFolder.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::PdfPages;

// Sensors 1 to 120, three transmissions each 700 s apart, from record time
// 3601 (01:00:01 on 18 February 1982) on; sensor n's RSSI is 40 + n.
std::string Survey()
{
    std::string lines;
    for (int round = 0; round < 3; ++round) {
        for (int id = 1; id <= 120; ++id) {
            lines += std::to_string(id) + "," + std::to_string(3600 + round * 700 + id) + ","
                     + std::to_string(40 + id) + ",False,False,0,,0102030405FF\r\n";
        }
    }
    return lines;
}

// The Id of each table row of a page, top to bottom.
std::vector<int> PageIds(const std::string& page)
{
    std::vector<int> ids;
    static const std::regex row(R"(^\s*(\d+)\s+\d+\s+\d+\s+\d+\s+3\s)");
    std::size_t start = 0;
    while (start < page.size()) {
        std::size_t end = page.find('\n', start);
        if (end == std::string::npos)
            end = page.size();
        std::smatch match;
        const std::string line = page.substr(start, end - start);
        if (std::regex_search(line, match, row))
            ids.push_back(std::stoi(match[1]));
        start = end + 1;
    }
    return ids;
}

bool HasFooter(const std::string& page, int number, int pages)
{
    return std::regex_search(page, std::regex("Page\\s+" + std::to_string(number) + "\\s+of\\s+"
                                              + std::to_string(pages) + "\\b"));
}

class ToolPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsValid());
        records = folder + "/survey.crf";
        std::ofstream(records, std::ios::binary) << Survey();
    }

    TCliResult Print(std::vector<std::string> args,
                     std::vector<std::string> environment = {"LC_ALL=C"}) const
    {
        args.insert(args.begin(), "print");
        return RunCli(TELMORA_CLI, folder, args, std::move(environment));
    }

    TTempFolder temp{"telmora-cli-print"};
    const std::string folder = temp.Path();
    std::string records;
};

} // namespace

TEST_F(ToolPrintTest, EveryPageInReadingOrder)
{
    const std::string pdf = folder + "/report.pdf";
    const TCliResult result = Print({records, "--pdf", pdf});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    ASSERT_TRUE(fs::exists(pdf));
    const std::vector<std::string> pages = PdfPages(pdf);
    if (pages.empty())
        GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_EQ(pages.size(), 3u);
    const std::regex title(std::regex_replace(records, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)")
                           + R"(\s+01:00:01 18/Feb/82 to 01:25:20 18/Feb/82)");
    std::vector<int> ids;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        EXPECT_TRUE(std::regex_search(pages[page], title)) << pages[page].substr(0, 200);
        EXPECT_TRUE(HasFooter(pages[page], static_cast<int>(page) + 1, 3));
        // The column titles on every page.
        EXPECT_NE(pages[page].find("Serial Number"), std::string::npos);
        for (const int id : PageIds(pages[page]))
            ids.push_back(id);
    }
    // Sensors 1 to 49 on page 1 (the titles take a slot), 50 to 99, 100 to 120.
    EXPECT_EQ(PageIds(pages[0]).size(), 49u);
    EXPECT_EQ(PageIds(pages[1]).front(), 50);
    EXPECT_EQ(PageIds(pages[2]).back(), 120);
    std::vector<int> expected;
    for (int id = 1; id <= 120; ++id)
        expected.push_back(id);
    EXPECT_EQ(ids, expected);
}

TEST_F(ToolPrintTest, SortedAndCopied)
{
    const std::string pdf = folder + "/sorted.pdf";
    // By RSSI Av, larger first: sensor 120 on top.
    const TCliResult result = Print({records, "--pdf", pdf, "--sort", "1", "--descending",
                                     "--copies", "2"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    const std::vector<std::string> pages = PdfPages(pdf);
    if (pages.empty())
        GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_EQ(pages.size(), 6u);
    for (const std::size_t first : {0u, 3u}) {
        EXPECT_TRUE(HasFooter(pages[first], 1, 3));
        EXPECT_EQ(PageIds(pages[first]).front(), 120);
        EXPECT_EQ(PageIds(pages[first + 2]).back(), 1);
    }
}

TEST_F(ToolPrintTest, PaperOfTheLocale)
{
    // The size in points as poppler reports it, e.g. "595 x 842".
    const auto pageSize = [this](const std::string& pdf) {
        std::string info;
        if (std::FILE* pipe = ::popen(("pdfinfo '" + pdf + "' 2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                info.append(buffer, n);
            ::pclose(pipe);
        }
        std::smatch match;
        return std::regex_search(info, match, std::regex(R"(Page size:\s+(\d+ x \d+))"))
                   ? match[1].str()
                   : std::string();
    };
    ASSERT_EQ(Print({records, "--pdf", folder + "/a4.pdf"}, {"LC_ALL=de_DE.UTF-8"}).Status, 0);
    ASSERT_EQ(Print({records, "--pdf", folder + "/letter.pdf"}, {"LC_ALL=en_US.UTF-8"}).Status, 0);
    const std::string a4 = pageSize(folder + "/a4.pdf");
    if (a4.empty())
        GTEST_SKIP() << "pdfinfo is not installed";
    EXPECT_EQ(a4, "595 x 842");
    EXPECT_EQ(pageSize(folder + "/letter.pdf"), "612 x 792");
}

TEST_F(ToolPrintTest, BadOptionsAndFiles)
{
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        std::string Says;
    };
    const std::string pdf = folder + "/out.pdf";
    const std::vector<TCase> cases = {
        {{records}, 2, "no --pdf OUT given"},
        {{"--pdf", pdf}, 2, "no record file given"},
        {{records, "--pdf", pdf, "--copies", "0"}, 2, "--copies wants a number from 1 to 999"},
        {{records, "--pdf", pdf, "--sort", "8"}, 2, "--sort wants a column from 0 to 7"},
        {{records, "--pdf", pdf, "--gap", "0"}, 2, "--gap wants whole seconds"},
        {{folder + "/missing.crf", "--pdf", pdf}, 1, "no such file"},
        {{records, "--pdf", folder + "/no/such/folder/out.pdf"}, 1, "could not write"},
    };
    for (const TCase& test : cases) {
        const TCliResult result = Print(test.Args);
        EXPECT_EQ(result.Status, test.Status) << test.Says;
        EXPECT_NE(result.Err.find(test.Says), std::string::npos) << result.Err;
    }
    EXPECT_FALSE(fs::exists(pdf));
}

// Every column title stands inside its box: the title of each column ends
// before the next column's box begins, measured from the PDF's words.
TEST_F(ToolPrintTest, ColumnTitlesStayInTheirBoxes)
{
    const std::string pdf = folder + "/out.pdf";
    const TCliResult result = Print({records, "--pdf", pdf});
    ASSERT_EQ(result.Status, 0) << result.Err;
    const std::string html = folder + "/words.html";
    const std::string command = "pdftotext -f 1 -l 1 -bbox '" + pdf + "' '" + html + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "pdftotext is not installed";
    std::ifstream in(html);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    struct TWord {
        double Left, Top, Right;
        std::string Text;
    };
    std::vector<TWord> words;
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
    const auto titleRow = std::find_if(words.begin(), words.end(),
                                       [](const TWord& w) { return w.Text == "Transmissions"; });
    ASSERT_NE(titleRow, words.end());
    std::vector<TWord> titles;
    for (const TWord& w : words) {
        if (std::abs(w.Top - titleRow->Top) < 0.5)
            titles.push_back(w);
    }
    std::sort(titles.begin(), titles.end(), [](const TWord& a, const TWord& b) { return a.Left < b.Left; });
    std::vector<std::string> seen;
    for (const TWord& w : titles)
        seen.push_back(w.Text);
    // Run together, two titles would make one word.
    const std::vector<std::string> expected = {
        "Id", "RSSI", "Av", "RSSI", "Min", "RSSI", "Max", "Transmissions", "Gaps", "&gt;",
        "600Secs", "TXint", "Av.", "(Secs)", "TXint", "Max", "(Secs)", "Serial", "Number"};
    ASSERT_EQ(seen, expected);
    // The first word of each title after the first, and the last word of the
    // title before it: at least the two insets of 3 device pixels (at 1200
    // dots per inch, 0.18 points each) apart.
    for (const std::size_t first : {1u, 3u, 5u, 7u, 8u, 11u, 14u, 17u}) {
        EXPECT_GT(titles[first].Left - titles[first - 1].Right, 0.36)
            << titles[first - 1].Text << " runs into " << titles[first].Text;
    }
}
