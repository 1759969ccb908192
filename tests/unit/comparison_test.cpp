/*
 * Writes a fixed pair of record files into a temporary folder, compares them with
 * CompareRecordFiles, and checks each output built from the resulting TComparison: the CSV export,
 * the summary counts and text, sorting by column, rates, error reporting, the print job and table,
 * and judging by verdicts. Each test builds its comparison first and then asks
 * SortedComparisonRows for row pointers, which it uses only while that comparison is in scope. The
 * expected cells, spans and sensor orders come from the CompareFixture texts, so changing those
 * texts means retracing the counts and orders written out here.
 */
#include "analysis/Comparison.h"
#include "outputs/CompareExport.h"
#include "outputs/ComparePrint.h"
#include "support/SystemLimits.h"
#include "support/WholeFile.h"
#include "testing/CompareFixture.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The date-time pattern passed to every formatting call; the fixture's span strings and the
// expected print stamp are in this pattern.
const std::string TimeFormat = "hh:mm:ss dd/mmm/yy";

// Splits on every occurrence of separator and keeps empty pieces, so "a,,b" gives "a", "", "b",
// and a trailing separator gives a trailing empty piece. When find returns npos, at - from is huge
// and substr takes the rest. No quoting is honoured, so a cell holding a comma would split in two.
std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos)
            return parts;
        from = at + separator.size();
    }
}

// Reduces a sorted row list to its sensor IDs in order, so a whole ordering can be compared as one
// vector.
std::vector<std::int32_t> IDsOf(const std::vector<const TComparisonRow*>& rows)
{
    std::vector<std::int32_t> ids;
    for (const TComparisonRow* row : rows)
        ids.push_back(row->SensorID);
    return ids;
}

// Every test gets a fresh temporary folder holding before.crf and after.crf; before and after keep
// the paths Write returns, which the CSV title lines show in full.
class ComparisonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before any file is written when the folder could not
        // be made.
        ASSERT_TRUE(temp.IsValid());
        before = temp.Write("before.crf", CompareFixtureBeforeText());
        after = temp.Write("after.crf", CompareFixtureAfterText());
    }

    TTempFolder temp{"telmora-compare"};
    std::string before;
    std::string after;
};

} // namespace

TEST_F(ComparisonTest, FixturePairGivesTheCsvCellByCell)
{
    // Default TGapSettings, which the third CSV line spells out as a 600 s gap threshold with
    // repeated signals ignored.
    const TComparison comparison = CompareRecordFiles(before, after, TGapSettings{});
    const std::string csv = temp / "compare.csv";
    WriteComparisonCsv(csv, comparison, SortedComparisonRows(comparison, 0, true), TimeFormat,
                       DefaultFormatSettings());

    const std::string text = ReadFileBytes(csv);
    ASSERT_FALSE(text.ends_with("\r\n")) << "no line end after the last line, as the table export";
    const std::vector<std::string> lines = Split(text, "\r\n");
    const std::vector<std::string>& expected = CompareFixtureCsvRows();
    // Three title lines (A, B and the gap settings) come before the fixture rows, whose first
    // entry is the heading row.
    ASSERT_EQ(lines.size(), 3 + expected.size());
    EXPECT_EQ(lines[0], "A: " + before + "  " + CompareFixtureSpanBefore);
    EXPECT_EQ(lines[1], "B: " + after + "  " + CompareFixtureSpanAfter);
    EXPECT_EQ(lines[2], "Gaps at or above 600 s, repeated signals ignored");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::vector<std::string> cells = Split(lines[3 + i], ",");
        const std::vector<std::string> want = Split(expected[i], ",");
        ASSERT_EQ(cells.size(), want.size()) << "line " << 4 + i << ": " << lines[3 + i];
        // Every line must hold exactly ComparisonColumnCount cells, the same count the print
        // table's widths use.
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(ComparisonColumnCount));
        for (std::size_t c = 0; c < want.size(); ++c)
            EXPECT_EQ(cells[c], want[c]) << "line " << 4 + i << ", column " << c << " (" << Split(expected[0], ",")[c] << ")";
    }
}

TEST_F(ComparisonTest, SummaryCountsEveryKindOfRow)
{
    const TComparison comparison = CompareRecordFiles(before, after, TGapSettings{});
    const TComparisonSummary s = SummarizeComparison(comparison);
    // A has sensors 1, 2, 3 and 5; B has 1, 2, 5 and the new 4, so three are in both, 3 is gone,
    // and each of the five kinds of change occurs once.
    EXPECT_EQ(s.InA, 4u);
    EXPECT_EQ(s.InB, 4u);
    EXPECT_EQ(s.InBoth, 3u);
    EXPECT_EQ(s.Of(TComparisonChange::Gone), 1u);
    EXPECT_EQ(s.Of(TComparisonChange::New), 1u);
    EXPECT_EQ(s.Of(TComparisonChange::Better), 1u);
    EXPECT_EQ(s.Of(TComparisonChange::Worse), 1u);
    EXPECT_EQ(s.Of(TComparisonChange::Same), 1u);
    EXPECT_EQ(ComparisonSummaryText(comparison, TimeFormat, DefaultFormatSettings()),
              std::string("In A 4, in B 4, in both 3; better 1, worse 1, same 1, new 1, gone 1. "
                          "A spans ")
                  + CompareFixtureSpanBefore + "; B spans " + CompareFixtureSpanAfter + ".");
    // A span's length is its last line's time minus its first: 7000 s for A, 3600 s for B.
    EXPECT_EQ(comparison.A.Span.Seconds(), 7000);
    EXPECT_EQ(comparison.B.Span.Seconds(), 3600);
}

TEST_F(ComparisonTest, BothLoadsTakeTheSettingsGiven)
{
    // Repeats counted: sensor 5's repeat at 1301 s is a transmission (RSSI
    // 10) and an interval of 1 s; its average falls, so it is worse.
    const TComparison counted = CompareRecordFiles(before, after, TGapSettings{600, false});
    // In ascending ID order (1, 2, 3, 4, 5) the fifth row is sensor 5; the ASSERT guards that
    // index.
    const TComparisonRow& five = *SortedComparisonRows(counted, 0, true)[4];
    ASSERT_EQ(five.SensorID, 5);
    EXPECT_EQ(five.A.Transmissions, 3);
    EXPECT_EQ(five.A.MinRSSI, 10);
    EXPECT_EQ(five.Change, TComparisonChange::Worse);

    // A gap threshold of 3000 s: sensor 1 keeps two of its three gaps in A
    // (3000, 3000; 1000 is none) and none in B (500, 500, 2600).
    const TComparison longGaps = CompareRecordFiles(before, after, TGapSettings{3000, true});
    // Rows keep A's order of appearance, so the front row is sensor 1.
    const TComparisonRow& one = longGaps.Rows.front();
    ASSERT_EQ(one.SensorID, 1);
    EXPECT_EQ(one.A.GapCount, 2);
    EXPECT_EQ(one.B.GapCount, 0);
    // The rows argument is empty; the third title line still states the gap threshold and how
    // repeats were treated.
    EXPECT_EQ(ComparisonLines(longGaps, {}, TimeFormat, DefaultFormatSettings())[2],
              "Gaps at or above 3000 s, repeated signals ignored");
}

TEST_F(ComparisonTest, RowsSortByEveryColumnButTheSerialNumber)
{
    const TComparison comparison = CompareRecordFiles(before, after, TGapSettings{});
    // A sort column, its direction, and the sensor IDs expected in that order.
    struct Case {
        int Column;
        bool Ascending;
        std::vector<std::int32_t> IDs;
    };
    // Sensors heard by one survey only have empty cells for the other,
    // which rank below every value; equal keys keep the rows' order (A's
    // sensors in order of appearance: 1, 2, 3, 5; then the new one, 4).
    const std::vector<Case> cases = {
        {0, true, {1, 2, 3, 4, 5}},
        {0, false, {5, 4, 3, 2, 1}},
        {1, true, {4, 3, 2, 5, 1}},
        {2, false, {1, 2, 4, 5, 3}},
        {3, true, {4, 3, 2, 5, 1}},
        {4, false, {1, 2, 4, 5, 3}},
        {5, false, {2, 1, 5, 3, 4}},
        {6, true, {3, 5, 2, 1, 4}},
        {7, true, {3, 4, 2, 5, 1}},
        {7, false, {1, 5, 2, 3, 4}},
        {8, true, {4, 3, 1, 5, 2}},
        {9, true, {3, 5, 1, 2, 4}},
        {10, false, {1, 2, 3, 5, 4}},
        {11, true, {3, 2, 5, 4, 1}},
        {12, false, {1, 5, 2, 3, 4}},
        {13, true, {3, 5, 4, 2, 1}},
        // From worst to best: gone, worse, same, better, new.
        {ComparisonChangeColumn, true, {3, 2, 5, 1, 4}},
        {ComparisonChangeColumn, false, {4, 1, 5, 2, 3}},
        // The serial number does not sort: the rows' own order.
        {ComparisonSerialColumn, true, {1, 2, 3, 5, 4}},
        {ComparisonSerialColumn, false, {1, 2, 3, 5, 4}},
    };
    // Each failure names the column and direction.
    for (const Case& c : cases)
        EXPECT_EQ(IDsOf(SortedComparisonRows(comparison, c.Column, c.Ascending)), c.IDs)
            << "column " << c.Column << (c.Ascending ? " ascending" : " descending");
    // The serial column and the index one past the last column do not sort; the change column
    // does.
    EXPECT_FALSE(ComparisonColumnSorts(ComparisonSerialColumn));
    EXPECT_FALSE(ComparisonColumnSorts(ComparisonColumnCount));
    EXPECT_TRUE(ComparisonColumnSorts(ComparisonChangeColumn));
}

TEST(Comparison, RatesAreTenthsRoundedHalfUpAndNeedASpan)
{
    struct Case {
        std::int32_t Transmissions;
        std::int64_t Span;
        bool HasRate;
        std::string Text;
    };
    // Rate is transmissions per hour kept in tenths, transmissions × 36000 ÷ span seconds, rounded
    // half up: 4 × 36000 / 7000 = 20.57, giving 21 and "2.1". 2147483647 × 36000 exceeds 32 bits,
    // which the row marked no overflow checks.
    const std::vector<Case> cases = {
        {4, 7000, true, "2.1"},   // 2.057
        {1, 7000, true, "0.5"},   // 0.514
        {1, 7200, true, "0.5"},   // exactly 0.5
        {1, 80000, true, "0.0"},  // 0.045
        {1, 72000, true, "0.1"},  // exactly 0.05: half up
        {3, 3600, true, "3.0"},
        {7, 1, true, "25200.0"},
        {2147483647, 1, true, "7730941129200.0"}, // no overflow
        {5, 0, false, ""},        // one line, or every line at one second
        {5, -60, false, ""},      // the last line earlier than the first
    };
    for (const Case& c : cases) {
        // Starts at -1 so a rate reported without being written shows up; when no rate is reported
        // the value is not checked.
        std::int64_t tenths = -1;
        EXPECT_EQ(TransmissionRateTenths(c.Transmissions, c.Span, tenths), c.HasRate)
            << c.Transmissions << " in " << c.Span;
        if (c.HasRate) {
            EXPECT_EQ(RateTenthsText(tenths), c.Text) << c.Transmissions << " in " << c.Span;
        }
    }
}

TEST(Comparison, ASpanOfNoLengthShowsNoRateAndLeavesTheVerdictToTheRest)
{
    TSensorSummaryRecord s;
    s.SensorID = 9;
    s.Transmissions = 1;
    s.RSSITotal = 70;
    s.MinRSSI = 70;
    s.MaxRSSI = 70;
    TSensorSummaryRecord later = s;
    later.Transmissions = 30;
    later.RSSITotal = 30 * 70;
    // One line at one second: the span has no length.
    const TComparedSurvey a{"a.crf", TSurveySpan{500, 500, 1}};
    // B's span is 1000 s to 4600 s, so 30 transmissions give 30 × 36000 / 3600 = 300 tenths, the
    // "30.0" checked below.
    const TComparedSurvey b{"b.crf", TSurveySpan{1000, 4600, 40}};
    TComparison comparison = CompareSummaries(a, {s}, b, {later}, TGapSettings{});
    ASSERT_EQ(comparison.Rows.size(), 1u);
    const auto cells = ComparisonRowCells(comparison.Rows[0]);
    // Cells 3 and 4 are A's and B's rates; A's one line at one second gives "N/A".
    EXPECT_EQ(cells[3], "N/A");
    EXPECT_EQ(cells[4], "30.0");
    // Average, minimum and maximum RSSI are all 70 in both surveys, and with A's rate missing the
    // verdict is Same.
    EXPECT_EQ(comparison.Rows[0].Change, TComparisonChange::Same);
    // N/A ranks below every rate, as the report's N/A does: sensor 8,
    // heard over an hour, comes after sensor 9 ascending.
    TSensorSummaryRecord other = s;
    other.SensorID = 8;
    TComparison ranked =
        CompareSummaries(TComparedSurvey{"c.crf", TSurveySpan{0, 3600, 3}}, {other}, b, {}, TGapSettings{});
    ranked.Rows.push_back(comparison.Rows[0]);
    EXPECT_EQ(IDsOf(SortedComparisonRows(ranked, 3, true)), (std::vector<std::int32_t>{9, 8}));
    EXPECT_EQ(IDsOf(SortedComparisonRows(ranked, 3, false)), (std::vector<std::int32_t>{8, 9}));

    // Sensors with no counted transmission are not heard; a file with no
    // lines says so in place of its span.
    TSensorSummaryRecord silent;
    silent.SensorID = 4;
    const TComparison empty =
        CompareSummaries(TComparedSurvey{"a.crf", {}}, {silent}, b, {}, TGapSettings{});
    // A sensor with no counted transmission yields no row at all.
    EXPECT_TRUE(empty.Rows.empty());
    // An empty span renders as this text in place of its times.
    EXPECT_EQ(SurveySpanText(empty.A.Span, TimeFormat, DefaultFormatSettings()),
              "No records in this file");
}

TEST_F(ComparisonTest, ABadLineNamesItsSurveyFileAndLine)
{
    const std::string bad = temp.Write("bad.crf", Lines({RecordLine(1, 100, 50), "1,abc,50"}));
    struct Case {
        std::string A;
        std::string B;
        int Side;
        std::string File;
    };
    // Side 0 is A and 1 is B; when both files are bad, A's error is the one raised.
    const std::vector<Case> cases = {
        {bad, after, 0, bad},
        {before, bad, 1, bad},
        {bad, bad, 0, bad}, // both: A's is told
    };
    for (const Case& c : cases) {
        try {
            CompareRecordFiles(c.A, c.B, TGapSettings{});
            // ADD_FAILURE instead of FAIL, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.A << " and " << c.B;
        } catch (const EComparedFileError& error) {
            EXPECT_EQ(error.Side(), c.Side);
            EXPECT_EQ(error.FileName(), c.File);
            EXPECT_EQ(error.LineNumber(), 2);
            EXPECT_STREQ(error.what(), "'abc' is not a valid integer value");
        }
    }
}

TEST_F(ComparisonTest, TheCsvIsWrittenWholeAndNeverOverARecordFile)
{
    const TComparison comparison = CompareRecordFiles(before, after, TGapSettings{});
    const auto rows = SortedComparisonRows(comparison, 0, true);
    // Naming either input file as the output must throw EInputFileTarget; the byte comparisons
    // after the loop show neither input was touched.
    for (const std::string& target : {before, after}) {
        EXPECT_THROW(WriteComparisonCsv(target, comparison, rows, TimeFormat, DefaultFormatSettings()),
                     EInputFileTarget);
    }
    EXPECT_EQ(ReadFileBytes(before), CompareFixtureBeforeText());
    EXPECT_EQ(ReadFileBytes(after), CompareFixtureAfterText());

    // A folder that is not there: nothing is left behind, an old file stays.
    EXPECT_THROW(WriteComparisonCsv(temp / "missing/out.csv", comparison, rows, TimeFormat,
                                    DefaultFormatSettings()),
                 EInOutError);

    // A file name holding a comma or a quote stays one cell.
    TComparison named = comparison;
    // A comma or a quote in a file name makes the title cell quoted, with each inner quote
    // doubled.
    named.A.FileName = "/data/site, \"north\".crf";
    EXPECT_EQ(ComparisonLines(named, {}, TimeFormat, DefaultFormatSettings())[0],
              std::string("\"A: /data/site, \"\"north\"\".crf  ") + CompareFixtureSpanBefore + "\"");
}

TEST_F(ComparisonTest, ThePrintNamesBothSurveysAboveTheTable)
{
    const TComparison comparison = CompareRecordFiles(before, after, TGapSettings{});
    const auto rows = SortedComparisonRows(comparison, ComparisonChangeColumn, true);
    const TPrintJob job =
        ComparisonPrintJob(comparison, TimeFormat, DefaultFormatSettings(), EncodeDateTime(2024, 3, 7, 9, 5, 0));
    EXPECT_EQ(job.TitleLine, "In A 4, in B 4, in both 3; better 1, worse 1, same 1, new 1, gone 1.");
    // The print's second title line shows bare file names, unlike the CSV's full paths.
    EXPECT_EQ(job.SecondTitleLine, std::string("A: before.crf  ") + CompareFixtureSpanBefore + "     B: after.crf  "
                                       + CompareFixtureSpanAfter);
    // Not judged: the counts alone under the title lines.
    EXPECT_EQ(job.NoteLines, std::vector<std::string>{ComparisonCountsText(comparison)});
    EXPECT_EQ(job.TimeStamp, "09:05 07/Mar/24");
    EXPECT_EQ(job.Order, TPageOrder::ReadingOrder);

    // Sorted by change ascending, the table is a heading row and five data rows whose last cell is
    // the change in words, running gone, worse, same, better, new. Empty widths fall back to the
    // column definitions' widths.
    const TPrintTable table = ComparisonPrintTable(rows, {});
    ASSERT_EQ(table.Rows.size(), 6u);
    EXPECT_EQ(table.Rows[0].front(), "Id");
    EXPECT_EQ(table.Rows[0].back(), "Change");
    std::vector<std::string> changes;
    for (std::size_t i = 1; i < table.Rows.size(); ++i)
        changes.push_back(table.Rows[i].back());
    EXPECT_EQ(changes, (std::vector<std::string>{"gone", "worse", "same", "better", "new"}));
    ASSERT_EQ(table.ColumnWidths.size(), static_cast<std::size_t>(ComparisonColumnCount));
    EXPECT_EQ(table.ColumnWidths[0], ComparisonColumnDefinitions()[0].Width);
    // The grid's widths, as the user left them, when given.
    std::vector<int> widths(ComparisonColumnCount, 33);
    EXPECT_EQ(ComparisonPrintTable(rows, widths).ColumnWidths, widths);
}

TEST_F(ComparisonTest, OneProcessorLoadsOneFileAfterTheOtherWithTheSameResult)
{
    // Narrows the process to the processor it runs on, so UsableProcessorCount reports one and
    // both loads run one after the other.
    cpu_set_t saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(::sched_getcpu(), &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned processors = UsableProcessorCount();
    std::vector<std::string> lines;
    bool badLineTold = false;
    // The bad-line error is caught inside this block, so the saved mask is restored before any
    // check and later tests get every processor back.
    try {
        const TComparison comparison = CompareRecordFiles(before, after, TGapSettings{});
        for (const TComparisonRow* row : SortedComparisonRows(comparison, 0, true)) {
            const auto cells = ComparisonRowCells(*row);
            // Cells joined with commas to match the fixture rows, whose heading entry is skipped
            // when compared.
            lines.push_back(JoinStrings(TStringList(cells.begin(), cells.end()), ","));
        }
        const std::string bad = temp.Write("bad.crf", Lines({RecordLine(1, 100, 50), "x"}));
        CompareRecordFiles(before, bad, TGapSettings{});
    } catch (const EComparedFileError& error) {
        badLineTold = error.Side() == 1 && error.LineNumber() == 2;
    }
    ::sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_EQ(processors, 1u);
    const std::vector<std::string>& expected = CompareFixtureCsvRows();
    EXPECT_EQ(lines, std::vector<std::string>(expected.begin() + 1, expected.end()));
    EXPECT_TRUE(badLineTold);
}

TEST_F(ComparisonTest, JudgedByVerdictsEachSensorGetsItsChangeInWords)
{
    const std::string a = temp.Write("judged-a.crf", CompareJudgedText(false));
    const std::string b = temp.Write("judged-b.crf", CompareJudgedText(true));
    TSurveyDetails details;
    // Sensors 1 to 6 are expected at both sites; 90 and 91 are not, so they are judged
    // "Unexpected".
    details.ExpectedIDs = {1, 2, 3, 4, 5, 6};
    TComparison comparison = CompareRecordFiles(a, b, TGapSettings{});
    // A's details, then B's; the tolerances come from B's criteria, as the later loop shows.
    JudgeComparison(comparison, details, details, TVerdictSettings{});
    struct TCase {
        std::int32_t ID;
        const char* VerdictA;
        const char* VerdictB;
        TComparisonChange Change;
    };
    const std::vector<TCase> cases = {
        {1, "Weak", "Good", TComparisonChange::Fixed},
        {2, "Good", "Weak", TComparisonChange::NewlyFailing},
        {3, "Weak", "Weak", TComparisonChange::StillFailing},
        {4, "Good", "Good", TComparisonChange::Same},
        {5, "Good", "Good", TComparisonChange::Better},
        {6, "Not heard", "Not heard", TComparisonChange::StillFailing},
        {90, "Unexpected", "", TComparisonChange::Gone},
        {91, "", "Unexpected", TComparisonChange::New},
    };
    // Eight rows: the six expected sensors, including 6, which neither survey heard, and the
    // unlisted 90 and 91.
    const auto rows = SortedComparisonRows(comparison, 0, true);
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].ID);
        const auto cells = ComparisonRowCells(*rows[i]);
        EXPECT_EQ(rows[i]->SensorID, cases[i].ID);
        EXPECT_EQ(cells[ComparisonVerdictAColumn], cases[i].VerdictA);
        EXPECT_EQ(cells[ComparisonVerdictBColumn], cases[i].VerdictB);
        EXPECT_EQ(rows[i]->Change, cases[i].Change);
        EXPECT_EQ(cells[ComparisonChangeColumn], ComparisonChangeText(cases[i].Change));
    }
    // Sensor 1 is fixed, 2 breaks, and 3 and 6 still fail, giving these counts.
    EXPECT_EQ(ComparisonConclusion(comparison), "The change fixed 1 sensor, broke 1; 2 still fail; site FAIL -> FAIL.");
    EXPECT_EQ(ComparisonCountsText(comparison), "In A 6, in B 6, in both 5; fixed 1, newly failing 1, still failing 2, "
                                                "better 1, same 1, new 1, gone 1.");

    // The tolerances are B's criteria: with none, sensor 4's 2 points are
    // "better"; with 40, sensor 5's 30 are "same".
    TSurveyDetails strict = details;
    strict.HaveCriteria = true;
    // Ascending by ID, sorted[3] is sensor 4 and sorted[4] is sensor 5; each tuple gives the RSSI
    // tolerance and the change expected for each of them.
    for (const auto& [points, four, five] : {std::tuple{0, TComparisonChange::Better, TComparisonChange::Better},
                                             std::tuple{40, TComparisonChange::Same, TComparisonChange::Same}}) {
        strict.Criteria.CompareRSSIPoints = points;
        TComparison judged = CompareRecordFiles(a, b, TGapSettings{});
        JudgeComparison(judged, details, strict, TVerdictSettings{});
        const auto sorted = SortedComparisonRows(judged, 0, true);
        EXPECT_EQ(sorted[3]->Change, four) << points;
        EXPECT_EQ(sorted[4]->Change, five) << points;
        EXPECT_NE(ComparisonToleranceText(judged).find("moved by more than " + std::to_string(points) + " or"),
                  std::string::npos);
    }

    // Without expected lists every sensor heard is judged: the neighbours
    // passing in one survey only are "gone" and "new" all the same.
    TComparison unlisted = CompareRecordFiles(a, b, TGapSettings{});
    JudgeComparison(unlisted, TSurveyDetails{}, TSurveyDetails{}, TVerdictSettings{});
    const auto plain = SortedComparisonRows(unlisted, 0, true);
    // Without expected lists, sensor 6, heard by neither survey, gets no row, leaving 1 to 5, 90
    // and 91; 90 and 91 are the last two.
    ASSERT_EQ(plain.size(), 7u);
    EXPECT_EQ(plain[5]->Change, TComparisonChange::Gone);
    EXPECT_EQ(plain[6]->Change, TComparisonChange::New);
}
