// telmora-cli survey-report from the outside: the fixture survey's report
// read back with pdftotext (page 1's summary, the table's verdicts, one
// chart page per heard sensor that is not good), the details found beside
// the record file, and nothing written when the output fails.

#include "testing/PdfText.h"
#include "testing/RunCli.h"
#include "testing/SurveyFixture.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::PdfPages;
using testsupport::PdfText;

std::string CommandOutput(const std::string& command)
{
    std::string text;
    if (std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

class ToolSurveyReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsValid());
        records = temp.Write("site-a.crf", surveyfixture::RecordFileText());
    }

    TCliResult Report(std::vector<std::string> args) const
    {
        args.insert(args.begin(), "survey-report");
        return RunCli(TELMORA_CLI, temp.Path(), args);
    }

    // The verdict in the table row of a sensor: the words after the ID
    // that starts the line.
    static std::string TableVerdict(const std::string& page, int id)
    {
        std::smatch match;
        const std::regex row("(^|\\n)\\s*" + std::to_string(id)
                             + "\\s+(Not heard|Lost|Late|Gaps|Low delivery|Weak|Low battery|Unexpected|Good)\\s");
        return std::regex_search(page, match, row) ? match[2].str() : std::string();
    }

    TTempFolder temp{"telmora-cli-survey"};
    std::string records;
};

TEST_F(ToolSurveyReportTest, FixtureSurveyReportShowsSummaryTableAndCharts)
{
    temp.Write("site-a.survey.ini", surveyfixture::DetailsFileText());
    const std::string pdf = temp / "report.pdf";
    const TCliResult result = Report({records, "--pdf", pdf});
    ASSERT_EQ(result.Status, 0) << result.Err;

    const std::vector<std::string> pages = PdfPages(pdf);
    // Page 1, the table (one page), the reception timeline, and one chart
    // page for each of the four heard sensors that are not good: 102, 103,
    // 104 and 200.
    ASSERT_EQ(pages.size(), 7u);
    const std::string& first = pages[0];
    for (const char* text : {"Coverage survey report", "North yard", "Kestrel Ltd", "A. Jones",
                             "site-a.crf", "Gate 3 closed.", "Receiver on the mast.",
                             "14:07:09 05/Mar/24 to 15:07:09 05/Mar/24", "(1 h 00 min 00 s)",
                             "Gaps: 600 s or more between two transmissions; repeated signals",
                             "Site result: FAIL (4 of 5 expected sensors fail the criteria)",
                             "Weak: the 10th percentile of its RSSI below 35",
                             "Receiver silences (0), left out of the verdicts",
                             "Weak: Move the receiver closer or add a repeater"}) {
        EXPECT_NE(first.find(text), std::string::npos) << text;
    }
    // The summary line, however it wraps.
    EXPECT_TRUE(std::regex_search(first, std::regex("Sensors expected 5, heard 4, not heard 1, unexpected 1;\\s+"
                                                    "good 1, with findings 3: lost 1, gaps 1, low delivery 2,\\s+weak 1")))
        << first;
    // Attention list, worst first.
    const std::regex attention("Sensor 101\\s+Not heard[\\s\\S]*Sensor 102\\s+Lost[\\s\\S]*"
                               "Sensor 103\\s+Gaps[\\s\\S]*Sensor 104\\s+Weak");
    EXPECT_TRUE(std::regex_search(first, attention)) << first;
    EXPECT_EQ(first.find("Sensor 105 "), std::string::npos);

    const std::string& table = pages[1];
    for (const char* title : {"First heard", "Last heard", "Delivery %", "Findings", "RSSI p10"})
        EXPECT_NE(table.find(title), std::string::npos) << title;
    EXPECT_EQ(TableVerdict(table, 101), "Not heard");
    EXPECT_EQ(TableVerdict(table, 102), "Lost");
    EXPECT_EQ(TableVerdict(table, 103), "Gaps");
    EXPECT_EQ(TableVerdict(table, 104), "Weak");
    EXPECT_EQ(TableVerdict(table, 105), "Good");
    EXPECT_EQ(TableVerdict(table, 200), "Unexpected");

    // The timeline has a labelled row for every sensor heard, and one for
    // 101, expected and never heard, with a legend that names its mark.
    const std::string& timeline = pages[2];
    EXPECT_NE(timeline.find("Reception timeline"), std::string::npos) << timeline;
    for (const char* id : {"101", "102", "103", "104", "105", "200"})
        EXPECT_NE(timeline.find(id), std::string::npos) << id;
    for (const char* mark : {"Expected, never heard", "Not heard again (lost)", "Receiver heard nothing"})
        EXPECT_NE(timeline.find(mark), std::string::npos) << mark;

    const std::vector<std::string> chartTitles = {"Sensor 102: Lost", "Sensor 103: Gaps",
                                                  "Sensor 104: Weak", "Sensor 200: Unexpected"};
    for (std::size_t i = 0; i < chartTitles.size(); ++i) {
        const std::string& page = pages[3 + i];
        EXPECT_NE(page.find(chartTitles[i]), std::string::npos) << page;
        const std::string id = chartTitles[i].substr(7, 3);
        EXPECT_NE(page.find("RSSI Distribution for ID=" + id), std::string::npos);
        EXPECT_NE(page.find("Tx interval Distribution for ID=" + id), std::string::npos);
    }
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_NE(pages[p].find("Site: North yard"), std::string::npos);
        EXPECT_NE(pages[p].find("Survey date: 05 Mar 2024"), std::string::npos);
        EXPECT_TRUE(std::regex_search(pages[p], std::regex("Page " + std::to_string(p + 1) + " of 7")));
    }

    // The title and the author are in the document's metadata (the
    // author in its XMP packet, where Qt's writer can put one).
    EXPECT_TRUE(std::regex_search(CommandOutput("pdfinfo '" + pdf + "'"),
                                  std::regex("Title:\\s+Survey report: North yard\n")));
    EXPECT_NE(CommandOutput("pdfinfo -meta '" + pdf + "'").find("<rdf:li>A. Jones</rdf:li>"),
              std::string::npos);
}

TEST_F(ToolSurveyReportTest, CsvTableAndSiteResultWithoutThePdf)
{
    temp.Write("site-a.survey.ini", surveyfixture::DetailsFileText());
    const std::string csv = temp / "survey.csv";
    const TCliResult result = Report({records, "--csv", csv});
    ASSERT_EQ(result.Status, 0) << result.Err;
    // One row per sensor expected or heard, by ID; empty cells where a
    // figure does not apply.
    EXPECT_EQ(ReadFileBytes(csv),
              "sensor,verdict,findings,first heard,last heard,transmissions,expected transmissions,"
              "delivery %,period s,rssi p10,rssi average,longest silence s\r\n"
              "101,Not heard,\"Not heard\",,,,,,,,,\r\n"
              "102,Lost,\"Lost; Low delivery\",2024-03-05T14:07:09,2024-03-05T14:37:09,31,61,50.8,60.0,100,100,60\r\n"
              "103,Gaps,\"Gaps; Low delivery\",2024-03-05T14:07:09,2024-03-05T15:07:09,45,61,73.8,60.0,100,100,1020\r\n"
              "104,Weak,\"Weak\",2024-03-05T14:07:09,2024-03-05T15:07:09,61,61,100.0,60.0,30,30,60\r\n"
              "105,Good,\"\",2024-03-05T14:07:09,2024-03-05T15:07:09,61,61,100.0,60.0,120,120,60\r\n"
              "200,Unexpected,\"Unexpected\",2024-03-05T14:07:09,2024-03-05T15:07:09,61,61,100.0,60.0,90,90,60\r\n");
    EXPECT_EQ(result.Out.rfind("Site result: FAIL (4 of 5 expected sensors fail the criteria)\n"
                               "Sensors expected 5, heard 4, not heard 1, unexpected 1; good 1, with findings 3: "
                               "lost 1, gaps 1, low delivery 2, weak 1\n"
                               "Receiver silences left out of the verdicts: 0\n",
                               0),
              0u)
        << result.Out;

    // A receiver silence: every sensor silent for 20 minutes is no finding
    // of theirs, and is told.
    std::string text;
    for (std::int64_t t = 0; t <= 7200; t += 60)
        if (t < 3000 || t > 4200)
            for (const int id : {101, 102})
                text += std::to_string(id) + "," + std::to_string(surveyfixture::FixtureStart + t)
                        + ",100,False,False,0,,123456FFFFFF\r\n";
    const std::string silent = temp.Write("silent.crf", text);
    const TCliResult quiet = Report({silent, "--csv", temp / "silent.csv"});
    ASSERT_EQ(quiet.Status, 0) << quiet.Err;
    EXPECT_NE(quiet.Out.find("Site result: PASS\n"), std::string::npos) << quiet.Out;
    EXPECT_NE(quiet.Out.find("Receiver silences left out of the verdicts: 1\n"
                             "  Receiver silent from 2024-03-05T14:56:09 to 2024-03-05T15:18:09 (1320 s)\n"),
              std::string::npos)
        << quiet.Out;
}

TEST_F(ToolSurveyReportTest, DetailsGivenElsewhereAndWithout)
{
    // Without any details: no expected list, every heard sensor judged.
    const std::string plain = temp / "plain.pdf";
    TCliResult result = Report({records, "--pdf", plain});
    ASSERT_EQ(result.Status, 0) << result.Err;
    const std::string text = PdfText(plain);
    EXPECT_NE(text.find("Sensors expected: no list, heard 5; good 2, with findings 3: lost 1, gaps 1, low "
                        "delivery 2, weak 1"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Site not given"), std::string::npos);

    // --details names another file; bad IDs in it are told and the rest used.
    const std::string details =
        temp.Write("other.ini", "[Survey]\nSite=Elsewhere\nExpectedIDs=105,x9\n");
    const std::string named = temp / "named.pdf";
    result = Report({records, "--pdf", named, "--details", details});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Err.find("'x9' is not a sensor ID"), std::string::npos) << result.Err;
    EXPECT_NE(PdfText(named).find("Sensors expected 1, heard 1, not heard 0, unexpected 4"), std::string::npos);

    // A missing details file named by the user is an error.
    result = Report({records, "--pdf", temp / "x.pdf", "--details", temp / "none.ini"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find("none.ini"), std::string::npos);
    EXPECT_FALSE(fs::exists(temp / "x.pdf"));
}

TEST_F(ToolSurveyReportTest, ManySensorsThatNeedAttentionAreChartedUpToALimitWithANote)
{
    // 250 sensors heard once long before the end (lost), one heard every
    // 300 s to the end (so the receiver is never silent): 250 that need
    // attention.
    std::string text;
    for (int id = 1; id <= 250; ++id)
        text += std::to_string(id) + ",100,70,False,False,0,,x\r\n";
    for (int time = 100; time <= 90100; time += 300)
        text += "999," + std::to_string(time) + ",70,False,False,0,,x\r\n";
    const std::string many = temp.Write("many.crf", text);
    const std::string pdf = temp / "many.pdf";
    const TCliResult result = Report({many, "--pdf", pdf});
    ASSERT_EQ(result.Status, 0) << result.Err;
    const std::vector<std::string> pages = PdfPages(pdf);
    int chartPages = 0;
    for (const std::string& page : pages)
        chartPages += std::regex_search(page, std::regex("Sensor \\d+: Lost")) ? 1 : 0;
    EXPECT_EQ(chartPages, 100);
    EXPECT_LT(pages.size(), 120u);
    const std::string all = PdfText(pdf);
    EXPECT_NE(all.find("Charts of the 100 worst sensors that are not Good; 150 more are not charted"),
              std::string::npos);
    EXPECT_NE(all.find("... and 50 more: only the 200 worst are listed here"), std::string::npos);
    // The sensor table still lists every sensor.
    EXPECT_NE(all.find("\n250\n"), std::string::npos);
}

TEST_F(ToolSurveyReportTest, DetailsInLatin1ShowTheirCharacters)
{
    temp.Write("site-a.survey.ini", "\xEF\xBB\xBF[Survey]\r\nSite=Caf\xE9 M\xFCller\r\n");
    const std::string pdf = temp / "latin.pdf";
    const TCliResult result = Report({records, "--pdf", pdf});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Caf\xC3\xA9 M\xC3\xBCller"), std::string::npos) << text.substr(0, 400);
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos);
}

TEST_F(ToolSurveyReportTest, FailureLeavesNothingHalfWritten)
{
    // An existing report in a folder that cannot take a new file stays as it was.
    const std::string folder = temp / "locked";
    fs::create_directory(folder);
    const std::string pdf = folder + "/report.pdf";
    std::ofstream(pdf) << "old";
    ::chmod(folder.c_str(), 0555);
    const TCliResult result = Report({records, "--pdf", pdf});
    ::chmod(folder.c_str(), 0755);
    if (::geteuid() != 0) {
        EXPECT_EQ(result.Status, 1);
        EXPECT_NE(result.Err.find("could not write " + pdf), std::string::npos) << result.Err;
        EXPECT_EQ(ReadFileBytes(pdf), "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    // A folder that is not there: told, and nothing made.
    const TCliResult missing = Report({records, "--pdf", temp / "none/report.pdf"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find("could not write " + temp / "none/report.pdf"), std::string::npos);
    EXPECT_FALSE(fs::exists(temp / "none"));
    // The record file is never a target.
    const TCliResult onRecord = Report({records, "--pdf", records});
    EXPECT_EQ(onRecord.Status, 1);
    EXPECT_EQ(ReadFileBytes(records), surveyfixture::RecordFileText());
    // Neither --pdf nor --csv: usage.
    EXPECT_EQ(Report({records}).Status, 2);
}

TEST_F(ToolSurveyReportTest, ABadLineIsToldAndNothingIsWritten)
{
    std::string text = surveyfixture::RecordFileText();
    const long long lines = static_cast<long long>(std::count(text.begin(), text.end(), '\n'));
    text += "105,x,80,False,False,0,,123456FFFFFF\r\n";
    const std::string bad = temp.Write("bad.crf", text);
    const TCliResult result = Report({bad, "--pdf", temp / "bad.pdf"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find(bad + ":" + std::to_string(lines + 1) + ": 'x' is not a valid integer value"),
              std::string::npos)
        << result.Err;
    EXPECT_FALSE(fs::exists(temp / "bad.pdf"));
}

} // namespace
