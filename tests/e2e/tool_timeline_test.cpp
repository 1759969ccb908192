// telmora-cli timeline from the outside: on a generated survey, its CSV adds
// up to the report's Transmissions for every sensor and its gaps to the
// report's Gaps, with repeats ignored and counted; its pictures are written.

#include "testing/RunCli.h"
#include "testing/TempFolder.h"

#include "bench/SurveyFile.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits text at each newline and drops a trailing carriage return, so the tool's CRLF output
// compares equal to plain strings; a last line without a newline is still kept, and empty text
// gives no lines.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Fields between separators, unquoted; getline drops a trailing empty field, so "a,b," yields two
// fields, not three.
std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, separator);)
        fields.push_back(field);
    return fields;
}

// Tokens split on any run of whitespace, so the report's column padding does not matter.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The two figures from one row of the report table that the timeline must reproduce.
struct TReportRow {
    long long Transmissions = 0;
    long long Gaps = 0;
};

// Runs each test once with "--ignore-repeats on" and once with "off", so the totals must agree
// whether repeats are dropped or kept.
class ToolTimelineTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsValid());
        survey = folder + "/survey.crf";
        // Each test gets a freshly written survey in its own temporary folder, so the report and
        // the timeline read the same data.
        benchdata::WriteSurvey(survey, 60000);
    }

    TCliResult Run(const std::string& command, std::vector<std::string> args) const
    {
        args.insert(args.begin(), command);
        return RunCli(TELMORA_CLI, folder, args);
    }

    // The report table's Transmissions and Gaps of each sensor, in its order.
    std::vector<std::pair<int, TReportRow>> Report(const std::vector<std::string>& options) const
    {
        std::vector<std::string> args = {survey};
        args.insert(args.end(), options.begin(), options.end());
        const TCliResult result = Run("report", args);
        EXPECT_EQ(result.Status, 0) << result.Err;
        std::vector<std::pair<int, TReportRow>> rows;
        const auto lines = SplitLines(result.Out);
        // The span line, a blank line, the titles, then the rows.
        for (std::size_t i = 3; i < lines.size(); ++i) {
            const auto words = Words(lines[i]);
            // Lines with fewer than 8 words are skipped, so blank or trailing note lines are not
            // parsed as rows; word 0 is the sensor ID, and words 4 and 5 are read as its
            // transmissions and gaps.
            if (words.size() < 8)
                continue;
            rows.push_back({std::stoi(words[0]), {std::stoll(words[4]), std::stoll(words[5])}});
        }
        return rows;
    }

    TTempFolder temp{"telmora-timeline-tool"};
    const std::string folder = temp.Path();
    std::string survey;
};

TEST_P(ToolTimelineTest, CsvAndGapsAddUpToTheReport)
{
    // The same options go to both commands, so repeats, the 900 s gap threshold and the sort order
    // are judged alike and the row orders can be compared one to one.
    const std::vector<std::string> options = {"--ignore-repeats", GetParam(), "--gap", "900",
                                              "--sort", "4", "--descending"};
    const auto report = Report(options);
    ASSERT_EQ(report.size(), static_cast<std::size_t>(benchdata::SurveySensors));

    std::vector<std::string> args = {survey, "--csv", folder + "/timeline.csv", "--png",
                                     folder + "/timeline.png", "--pdf", folder + "/timeline.pdf"};
    args.insert(args.end(), options.begin(), options.end());
    const TCliResult result = Run("timeline", args);
    ASSERT_EQ(result.Status, 0) << result.Err;

    // The CSV: the title, then per sensor (in the table's order) its bins.
    const auto csv = SplitLines(ReadFileBytes(folder + "/timeline.csv"));
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv[0], "sensor,bin start (ISO 8601 local),bin seconds,transmissions,rssi min,rssi average");
    std::map<int, long long> counted;
    std::vector<int> order;
    // A sensor's bins must be consecutive: a new ID starts a new entry in order, so a sensor that
    // came back later would make order longer than the report and fail the size check below.
    for (std::size_t i = 1; i < csv.size(); ++i) {
        const auto fields = Split(csv[i], ',');
        ASSERT_EQ(fields.size(), 6u) << csv[i];
        const int sensor = std::stoi(fields[0]);
        if (order.empty() || order.back() != sensor)
            order.push_back(sensor);
        // 19 characters with 'T' at index 10 is the YYYY-MM-DDTHH:MM:SS form.
        EXPECT_EQ(fields[1].size(), 19u) << csv[i];
        EXPECT_EQ(fields[1][10], 'T') << csv[i];
        // Only bins holding at least one transmission are written.
        EXPECT_GT(std::stoll(fields[3]), 0) << csv[i];
        EXPECT_LE(std::stoi(fields[4]), std::stoi(fields[5])) << csv[i];
        counted[sensor] += std::stoll(fields[3]);
    }
    ASSERT_EQ(order.size(), report.size());

    // Standard output: each sensor's transmissions and gaps, table order.
    const auto out = SplitLines(result.Out);
    std::map<int, long long> gaps;
    bool inRows = false;
    // Lines before the "sensor,transmissions,gaps" header are ignored, and only three-field lines
    // after it are read as per-sensor gap counts.
    for (const std::string& line : out) {
        if (line == "sensor,transmissions,gaps") {
            inRows = true;
            continue;
        }
        const auto fields = Split(line, ',');
        if (inRows && fields.size() == 3)
            gaps[std::stoi(fields[0])] = std::stoll(fields[2]);
    }
    for (std::size_t i = 0; i < report.size(); ++i) {
        const auto& [sensor, row] = report[i];
        SCOPED_TRACE("sensor " + std::to_string(sensor));
        EXPECT_EQ(order[i], sensor);
        EXPECT_EQ(counted[sensor], row.Transmissions);
        EXPECT_EQ(gaps[sensor], row.Gaps);
    }

    // A PNG file has "PNG" at bytes 1 to 3, and a PDF starts with "%PDF-".
    EXPECT_EQ(ReadFileBytes(folder + "/timeline.png").substr(1, 3), "PNG");
    EXPECT_EQ(ReadFileBytes(folder + "/timeline.pdf").substr(0, 5), "%PDF-");
}

INSTANTIATE_TEST_SUITE_P(Repeats, ToolTimelineTest, ::testing::Values("on", "off"));

TEST(ToolTimeline, GivenBinAndBadOptions)
{
    TTempFolder temp{"telmora-timeline-tool"};
    ASSERT_TRUE(temp.IsValid());
    const std::string survey = temp.Write("s.crf",
                                          "1,1000,50,False,False,0,,123456FFFFFF\r\n"
                                          "1,1070,70,False,False,0,,123456FFFFFF\r\n"
                                          "2,1130,90,False,False,0,,123456FFFFFF\r\n");
    // With 60 s bins, sensor 1's lines at 1000 and 1070 are 70 s apart and fall into different
    // minute bins, one line each; sensor 2 adds a third row, giving the header plus three.
    TCliResult result = RunCli(TELMORA_CLI, temp.Path(), {"timeline", survey, "--bin", "60"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    // Bins start on the minute; the first holds one line, the second one.
    const auto lines = SplitLines(result.Out);
    ASSERT_EQ(lines.size(), 4u) << result.Out;
    EXPECT_EQ(Split(lines[1], ',')[2], "60");
    EXPECT_EQ(Split(lines[1], ',')[3], "1");
    // Characters from index 17 on are the seconds of the bin start, which must be "00".
    EXPECT_EQ(Split(lines[1], ',')[1].substr(17), "00");
    EXPECT_EQ(Split(lines[2], ',')[1].substr(17), "00");
    EXPECT_EQ(Split(lines[3], ',')[0], "2");
    // Zero, a non-number and 604801 (one second more than a week of 604800 s) are all usage errors
    // with status 2.
    for (const char* bad : {"0", "x", "604801"}) {
        result = RunCli(TELMORA_CLI, temp.Path(), {"timeline", survey, "--bin", bad});
        EXPECT_EQ(result.Status, 2) << bad;
        EXPECT_NE(result.Err.find("--bin wants whole seconds"), std::string::npos) << result.Err;
    }
    // A missing record file is a run failure with status 1, not a usage error.
    result = RunCli(TELMORA_CLI, temp.Path(), {"timeline", temp.Path() + "/none.crf"});
    EXPECT_EQ(result.Status, 1);
}

} // namespace
