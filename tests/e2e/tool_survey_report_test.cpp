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

// The text with every run of blanks and line breaks made one blank, so
// that a line wrapped or laid out in columns reads on.
std::string Squeezed(const std::string& text)
{
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

// The pages holding text, in order.
std::vector<std::size_t> PagesWith(const std::vector<std::string>& pages, const std::string& text)
{
    std::vector<std::size_t> found;
    for (std::size_t p = 0; p < pages.size(); ++p)
        if (pages[p].find(text) != std::string::npos)
            found.push_back(p);
    return found;
}

TEST_F(ToolSurveyReportTest, FixtureSurveyReportShowsDecisionTableAndEvidence)
{
    temp.Write("site-a.survey.ini", surveyfixture::DetailsFileText()
                                        + "Receiver=\"RX-2 s/n 40123\"\r\nReceiverPosition=\"Gatehouse roof, 4 m\"\r\n");
    const std::string pdf = temp / "report.pdf";
    const TCliResult result = Report({records, "--pdf", pdf});
    ASSERT_EQ(result.Status, 0) << result.Err;

    const std::vector<std::string> pages = PdfPages(pdf);
    ASSERT_GE(pages.size(), 4u);
    // Page 1 and what overflows it, up to the sensor table.
    const std::vector<std::size_t> tablePages = PagesWith(pages, "Sensor table");
    ASSERT_EQ(tablePages.size(), 1u);
    std::string first;
    for (std::size_t p = 0; p <= tablePages[0]; ++p)
        first += pages[p];
    first = Squeezed(first.substr(0, first.find("Sensor table")));
    EXPECT_TRUE(std::regex_search(first, std::regex("Coverage survey report\\s+FAIL\\s+Site result: FAIL \\(4 of 5 "
                                                    "expected sensors fail the criteria\\)")))
        << first;
    for (const char* text : {"North yard", "Kestrel Ltd", "A. Jones", "RX-2 s/n 40123", "Gatehouse roof, 4 m",
                             "site-a.crf", "Gate 3 closed.", "Receiver on the mast.",
                             "05 Mar 2024 14:07:09 to 15:07:09 (1 h 00 min 00 s)",
                             "All times in this report are local time",
                             "repeated signals (less than 3 s after the same sensor's line before) ignored",
                             "Weak: the 10th percentile of its RSSI below 35",
                             "Receiver events (0)", "None: the receiver heard some sensor at least every 600 s.",
                             "RSSI is the receiver's reading of a sensor's signal strength, from 0 to 199"}) {
        EXPECT_NE(first.find(text), std::string::npos) << text;
    }
    // The summary line, however it wraps.
    EXPECT_TRUE(std::regex_search(first, std::regex("Sensors expected 5, heard 4, not heard 1, unexpected 1;\\s+"
                                                    "good 1, with findings 3: lost 1, gaps 1, low delivery 2,\\s+weak 1")))
        << first;
    // Worst first, each with its findings, their figures and the action.
    const std::regex attention(
        "Sensor 101\\s+Not heard\\s+Not heard: no transmission heard\\s+"
        "Action: Check the sensor is powered and enrolled\\s+"
        "Sensor 102\\s+Lost, Low delivery\\s+Lost: last heard 05 Mar 2024 14:37:09, silent 30 min 00 s before the end\\s+"
        "Low delivery: delivery 50.8 % \\(31 of 61 expected\\), below 95 %\\s+"
        "Action: Check the sensor's battery and mounting, then survey again; move the receiver closer[\\s\\S]*"
        "Sensor 103\\s+Gaps, Low delivery\\s+Gaps: longest silence 17 min 00 s, more than 10 min 00 s[\\s\\S]*"
        "Sensor 104\\s+Weak\\s+Weak: RSSI p10 30, below 35 \\(average 30\\)\\s+"
        "Action: Move the receiver closer or add a repeater");
    EXPECT_TRUE(std::regex_search(first, attention)) << first;
    EXPECT_EQ(first.find("Sensor 105"), std::string::npos);
    EXPECT_EQ(first.find("Sensor 200"), std::string::npos);
    EXPECT_TRUE(std::regex_search(first, std::regex("Sign-off\\s+Surveyed by\\s+A. Jones\\s+Date\\s+Signature\\s+"
                                                    "Checked by\\s+Date\\s+Signature")))
        << first;

    const std::string& table = pages[tablePages[0]];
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
    const std::vector<std::size_t> timeline = PagesWith(pages, "Reception timeline");
    ASSERT_EQ(timeline.size(), 1u);
    for (const char* id : {"101", "102", "103", "104", "105", "200"})
        EXPECT_NE(pages[timeline[0]].find(id), std::string::npos) << id;
    for (const char* mark : {"Expected, never heard", "Not heard again (lost)", "Receiver heard nothing"})
        EXPECT_NE(pages[timeline[0]].find(mark), std::string::npos) << mark;

    // One evidence section for each heard sensor that needs attention,
    // two to a page after the timeline, worst first; none for the good,
    // the unexpected or the one never heard.
    const std::vector<std::string> evidence = {"Sensor 102: Lost, Low delivery", "Sensor 103: Gaps, Low delivery",
                                               "Sensor 104: Weak"};
    for (std::size_t i = 0; i < evidence.size(); ++i) {
        SCOPED_TRACE(evidence[i]);
        const std::vector<std::size_t> at = PagesWith(pages, evidence[i]);
        ASSERT_EQ(at.size(), 1u);
        EXPECT_EQ(at[0], timeline[0] + 1 + i / 2);
    }
    EXPECT_EQ(pages.size(), timeline[0] + 3);
    for (const char* absent : {"Sensor 101:", "Sensor 105:", "Sensor 200:"})
        EXPECT_TRUE(PagesWith(pages, absent).empty()) << absent;
    const std::string& evidence1 = pages[timeline[0] + 1];
    EXPECT_NE(evidence1.find("Not heard at all, so without evidence here: 101."), std::string::npos) << evidence1;
    const std::string sensor103 = Squeezed(evidence1.substr(evidence1.find("Sensor 103:")));
    for (const char* text : {"First heard 05 Mar 2024 14:07:09", "Last heard 05 Mar 2024 15:07:09",
                             "Transmissions 45 heard of 61 expected: delivery 73.8 %",
                             "Period 60.0 s, found from its intervals", "Longest silence 17 min 00 s",
                             "Low battery not seen", "Silences longer than 10 min 00 s (1)", "Weak below 35"})
        EXPECT_NE(sensor103.find(text), std::string::npos) << text << "\n" << sensor103;
    EXPECT_TRUE(std::regex_search(sensor103, std::regex("05 Mar 2024 14:26:09\\s+05 Mar 2024 14:43:09\\s+17 min 00 s\\s+"
                                                        "17 min 00 s\\s+between transmissions")))
        << sensor103;

    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_NE(pages[p].find("Site: North yard"), std::string::npos);
        EXPECT_NE(pages[p].find("Survey date: 05 Mar 2024"), std::string::npos);
        EXPECT_TRUE(std::regex_search(pages[p], std::regex("Page " + std::to_string(p + 1) + " of "
                                                           + std::to_string(pages.size()))));
    }

    // The title and the author are in the document's metadata (the
    // author in its XMP packet, where Qt's writer can put one).
    EXPECT_TRUE(std::regex_search(CommandOutput("pdfinfo '" + pdf + "'"),
                                  std::regex("Title:\\s+Survey report: North yard\n")));
    EXPECT_NE(CommandOutput("pdfinfo -meta '" + pdf + "'").find("<rdf:li>A. Jones</rdf:li>"),
              std::string::npos);
}

TEST_F(ToolSurveyReportTest, ReceiverSilenceAndLowBatteryShowOnTheirPages)
{
    // Sensors 101 and 102 every minute for two hours but for 20 minutes in
    // which the receiver heard nothing; 102 tells of a low battery from
    // 14:56:09; a site too long for the header's line.
    std::string text;
    for (std::int64_t t = 0; t <= 7200; t += 60)
        if (t < 3000 || t > 4200)
            for (const int id : {101, 102})
                text += std::to_string(id) + "," + std::to_string(surveyfixture::FixtureStart + t)
                        + ",100," + (id == 102 && t >= 2940 ? "True" : "False")
                        + ",False,0,,123456FFFFFF\r\n";
    const std::string silent = temp.Write("silent.crf", text);
    const std::string site(130, 'S');
    temp.Write("silent.survey.ini", "[Survey]\r\nSite=\"" + site + "\"\r\n");
    const std::string pdf = temp / "silent.pdf";
    const TCliResult result = Report({silent, "--pdf", pdf});
    ASSERT_EQ(result.Status, 0) << result.Err;
    const std::vector<std::string> pages = PdfPages(pdf);
    ASSERT_FALSE(pages.empty());
    const std::string all = Squeezed(PdfText(pdf));
    EXPECT_NE(all.find("Receiver events (1) Receiver heard nothing 05 Mar 2024 14:56:09 to 15:18:09 (22 min 00 s): "
                       "left out of the verdicts"),
              std::string::npos)
        << all.substr(0, 2000);
    EXPECT_NE(all.find("Site result: PASS with remarks (low battery 1)"), std::string::npos);
    EXPECT_EQ(all.find("Sensor 102:"), std::string::npos);
    // The long site is elided in the header, never over the date.
    for (const std::string& page : pages) {
        EXPECT_NE(page.find("Survey date: 05 Mar 2024"), std::string::npos);
        EXPECT_EQ(page.find("Site: " + site), std::string::npos);
    }

    // Judged weak as well (a higher threshold): the evidence tells when
    // the flag was first seen, and the receiver's silence within its own.
    temp.Write("silent.survey.ini", "[Survey]\r\nSite=\"Yard\"\r\n[Criteria]\r\nWeakRSSI=110\r\n");
    ASSERT_EQ(Report({silent, "--pdf", pdf}).Status, 0);
    const std::string weak = PdfText(pdf, true);
    const std::size_t at = weak.find("Sensor 102: Weak, Low battery");
    ASSERT_NE(at, std::string::npos) << weak;
    const std::string section = Squeezed(weak.substr(at));
    EXPECT_NE(section.find("Low battery first seen 05 Mar 2024 14:56:09"), std::string::npos) << section;
    EXPECT_TRUE(std::regex_search(section, std::regex("05 Mar 2024 14:56:09\\s+05 Mar 2024 15:18:09\\s+22 min 00 s\\s+"
                                                      "22 min 00 s\\s+0\\s*s\\s+between transmissions")))
        << section;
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

TEST_F(ToolSurveyReportTest, ManySensorsThatNeedAttentionGetEvidenceUpToALimitWithANote)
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
    const std::regex lost("Sensor \\d+: Lost");
    std::ptrdiff_t evidence = 0;
    for (const std::string& page : pages)
        evidence += std::distance(std::sregex_iterator(page.begin(), page.end(), lost), std::sregex_iterator());
    EXPECT_EQ(evidence, 100);
    const std::string all = Squeezed(PdfText(pdf));
    EXPECT_NE(all.find("Only the 100 worst of the 250 heard sensors that need attention are shown"),
              std::string::npos);
    EXPECT_NE(all.find("... and 150 more: only the 100 worst are listed here"), std::string::npos);
    // The sensor table still lists every sensor.
    EXPECT_NE(PdfText(pdf).find("\n250\n"), std::string::npos);
}

TEST_F(ToolSurveyReportTest, ATableOfMoreSensorsThanItsLimitKeepsTheWorstWithANote)
{
    // Two good sensors (1 and 2, heard every 300 s to the end) and 2000
    // lost ones (heard once), the highest ID among them 9000: one more
    // than the printed table holds. Worst first, the good ones are left
    // out and the lost 9000 stays in; the timeline's pages hold fewer.
    std::string text;
    for (int id = 100; id < 2099; ++id)
        text += std::to_string(id) + ",100,70,False,False,0,,x\r\n";
    text += "9000,100,70,False,False,0,,x\r\n";
    for (int time = 100; time <= 90100; time += 300)
        text += "1," + std::to_string(time) + ",70,False,False,0,,x\r\n2," + std::to_string(time)
                + ",70,False,False,0,,x\r\n";
    const std::string many = temp.Write("many.crf", text);
    const std::string pdf = temp / "many.pdf";
    const TCliResult result = Report({many, "--pdf", pdf});
    ASSERT_EQ(result.Status, 0) << result.Err;
    const std::string all = PdfText(pdf);
    EXPECT_NE(Squeezed(all).find("Only the 2000 worst of the 2002 sensors are listed here, worst first; 2 more are "
                                 "left out. The table's CSV holds every sensor: "
                                 "telmora-cli survey-report FILE --csv OUT"),
              std::string::npos);
    // The timeline's pages hold the worst thousand too.
    EXPECT_NE(Squeezed(all).find("Only the 1000 worst of the 2002 sensors' rows are shown here, worst first; "
                                 "1002 more are left out."),
              std::string::npos);
    EXPECT_TRUE(std::regex_search(all, std::regex("Sensors 1 to \\d+ of 1000\\b")));
    for (const int id : {100, 1500, 2098, 9000})
        EXPECT_EQ(TableVerdict(all, id), "Lost") << id;
    for (const int id : {1, 2})
        EXPECT_EQ(TableVerdict(all, id), "") << id;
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
