/*
 * Tests the report table's free functions: column titles and widths, the order of summary rows
 * under each column key, the text of each cell, the time format built from locale separators, and
 * the span text and CSV lines after a file goes through the program-wide loader. Two helpers build
 * a summary with known RSSI figures and turn sorted row pointers back into IDs, so an order
 * compares as a list of numbers. The column test changes the global GapSeconds and puts it back.
 * The last test loads through global state and clears the summaries and the span at its end, so
 * later tests start empty.
 */
#include "testing/TempFolder.h"
#include "analysis/ReportTable.h"

#include "records/Coverage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Builds a summary whose RSSI average is exactly 50 for any count above zero (50 per
// transmission), with a minimum of 40 and a maximum of 60.
TSensorSummaryRecord Summary(std::int32_t id, std::int32_t transmissions = 1)
{
    TSensorSummaryRecord s;
    s.SensorID = id;
    s.Transmissions = transmissions;
    s.RSSITotal = 50LL * transmissions;
    s.MinRSSI = 40;
    s.MaxRSSI = 60;
    return s;
}

std::vector<std::int32_t> IDsOf(const std::vector<const TSensorSummaryRecord*>& rows)
{
    std::vector<std::int32_t> ids;
    for (const TSensorSummaryRecord* row : rows)
        ids.push_back(row->SensorID);
    return ids;
}

} // namespace

// The gap title takes the threshold passed in; called without one, it takes the global GapSeconds.
TEST(ReportTable, ColumnsCarryTheGapThreshold)
{
    const TGridColumnDefinitions columns = BuildColumnDefinitions(900);
    const std::vector<std::pair<int, std::string>> expected = {
        {40, "Id"},
        {60, "RSSI Av"},
        {60, "RSSI Min"},
        {60, "RSSI Max"},
        {100, "Transmissions"},
        {100, "Gaps > 900Secs"},
        {100, "TXint Av. (Secs)"},
        {100, "TXint Max (Secs)"},
        {100, "Serial Number"},
    };
    ASSERT_EQ(columns.size(), expected.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].Width, expected[i].first) << i;
        EXPECT_EQ(columns[i].Title, expected[i].second) << i;
    }
    // EXPECT, not ASSERT, comes before the restore, so a failing title still lets GapSeconds go
    // back to its saved value for later tests.
    const std::int32_t saved = GapSeconds;
    GapSeconds = 120;
    EXPECT_EQ(BuildColumnDefinitions()[5].Title, "Gaps > 120Secs");
    GapSeconds = saved;
}

// Worked keys for column 6: sensor 7 averages 41 / 2 = 20 and sensor 9 averages 150 / 3 = 50, so 7
// comes before 9 ascending. For column 4, the four sensors with 4 transmissions keep their order,
// then 300 with 2 and 11 with 1.
TEST(ReportTable, RowsSortByTheColumnKey)
{
    std::vector<TSensorSummaryRecord> summaries;
    summaries.push_back(Summary(10, 4));
    summaries.back().IntervalCount = 0; // N/A
    summaries.push_back(Summary(9, 4));
    summaries.back().IntervalCount = 3;
    summaries.back().IntervalTotal = 150; // 50
    summaries.push_back(Summary(100, 0)); // no counted transmission: no row
    summaries.push_back(Summary(255, 4));
    summaries.back().IntervalCount = 0; // N/A
    summaries.push_back(Summary(7, 4));
    summaries.back().IntervalCount = 2;
    summaries.back().IntervalTotal = 41; // 20
    summaries.push_back(Summary(300, 2));
    summaries.back().RSSITotal = 2 * 50 + 1; // average still 50
    summaries.push_back(Summary(11, 1));
    summaries.back().RSSITotal = 51;

    struct Case {
        int column;
        bool ascending;
        std::vector<std::int32_t> ids;
    };
    const Case cases[] = {
        {0, true, {7, 9, 10, 11, 255, 300}}, // numeric, not text order
        {0, false, {300, 255, 11, 10, 9, 7}},
        // Sensors without an average interval rank below every average;
        // equal keys keep the order of first appearance either way.
        {6, true, {10, 255, 300, 11, 7, 9}},
        {6, false, {9, 7, 10, 255, 300, 11}},
        // Truncated averages: 101 / 2 is 50, equal to the others; 51 is more.
        {1, true, {10, 9, 255, 7, 300, 11}},
        {1, false, {11, 10, 9, 255, 7, 300}},
        {4, false, {10, 9, 255, 7, 300, 11}},
        {4, true, {11, 300, 10, 9, 255, 7}},
        // Outside 0..7: the order of the summaries.
        {8, true, {10, 9, 255, 7, 300, 11}},
        {-1, false, {10, 9, 255, 7, 300, 11}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IDsOf(SortedReportRows(summaries, c.column, c.ascending)), c.ids)
            << "column " << c.column << (c.ascending ? " ascending" : " descending");
    }
}

TEST(ReportTable, EachSortableColumnUsesItsOwnField)
{
    // Two sensors that differ in one field only, for each of columns 2..7.
    for (int column = 2; column < SortableReportColumns; ++column) {
        // The first summary is the one made larger, so ascending must swap the two and descending
        // must keep them.
        std::vector<TSensorSummaryRecord> summaries = {Summary(1, 5), Summary(2, 5)};
        TSensorSummaryRecord& larger = summaries[0];
        switch (column) {
        case 2: larger.MinRSSI = 45; break;
        case 3: larger.MaxRSSI = 65; break;
        // 300 / 6 keeps the RSSI average at 50, so only the transmission count separates the two.
        case 4: larger.Transmissions = 6; larger.RSSITotal = 300; break;
        case 5: larger.GapCount = 1; break;
        case 6:
            larger.IntervalCount = summaries[1].IntervalCount = 1;
            larger.IntervalTotal = 31;
            summaries[1].IntervalTotal = 30;
            break;
        // This default branch serves column 7, the maximum interval.
        default: larger.MaxInterval = 700; break;
        }
        const std::vector<std::int32_t> smallerFirst = {2, 1};
        const std::vector<std::int32_t> largerFirst = {1, 2};
        EXPECT_EQ(IDsOf(SortedReportRows(summaries, column, true)), smallerFirst) << column;
        EXPECT_EQ(IDsOf(SortedReportRows(summaries, column, false)), largerFirst) << column;
    }
}

TEST(ReportTable, CellTexts)
{
    // Averages are truncated: 1234 / 10 gives 123, and 905 / 3 gives 301.
    TSensorSummaryRecord s = Summary(37, 10);
    s.RSSITotal = 1234;
    s.MinRSSI = 3;
    s.MaxRSSI = 199;
    s.GapCount = 2;
    s.IntervalCount = 3;
    s.IntervalTotal = 905;
    s.MaxInterval = 1800;
    s.SerialNumber = "12345";
    using Cells = std::array<std::string, ReportColumnCount>;
    EXPECT_EQ(ReportRowCells(s),
              (Cells{"37", "123", "3", "199", "10", "2", "301", "1800", "12345"}));

    TSensorSummaryRecord quiet = Summary(-4, 1);
    quiet.IntervalCount = 0;
    EXPECT_EQ(ReportRowCells(quiet), (Cells{"-4", "50", "40", "60", "1", "0", "N/A", "0", ""}));

    // Totals beyond 32 bits still give the right average.
    TSensorSummaryRecord busy = Summary(1, 20'000'000);
    // 3,000,000,000 / 20,000,000 gives 150, and 2,700,000,000 / 20,000,000 gives 135; both totals
    // are above the 32-bit signed maximum.
    busy.RSSITotal = 3'000'000'000LL;
    busy.IntervalCount = 20'000'000;
    busy.IntervalTotal = 1'800'000'000LL + 900'000'000LL;
    EXPECT_EQ(ReportRowCells(busy)[1], "150");
    EXPECT_EQ(ReportRowCells(busy)[6], "135");
}

TEST(ReportTable, TimeFormatTakesTheLocaleSeparators)
{
    struct Case {
        char time, date;
        std::string format, text;
    };
    const Case cases[] = {
        {':', '/', "hh:mm:ss dd/mmm/yy", "14:05:09 03/Mar/04"},
        {'.', '-', "hh.mm.ss dd-mmm-yy", "14.05.09 03-Mar-04"},
        {':', '.', "hh:mm:ss dd.mmm.yy", "14:05:09 03.Mar.04"},
    };
    for (const Case& c : cases) {
        TFormatSettings settings = DefaultFormatSettings();
        settings.TimeSeparator = c.time;
        settings.DateSeparator = c.date;
        const std::string format = BuildReportTimeFormat(settings);
        EXPECT_EQ(format, c.format);
        // Local 2004-03-03 14:05:09, turned into record seconds, comes out in each format.
        const std::int64_t seconds =
            DateTimeToRecordSeconds(EncodeDateTime(2004, 3, 3, 14, 5, 9));
        EXPECT_EQ(RecordTimeToText(format, seconds, settings), c.text);
    }
}

TEST(ReportTable, SpanTextAndCsvLinesOfALoadedFile)
{
    const TTempFolder folder("telmora-report");
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder / "records.crf";
    // Sensor 5 has lines at 100, 101 and 160; its expected row shows 2 transmissions and a 59 s
    // interval, so the line at 101 is not counted, yet the interval runs from it.
    std::ofstream(path, std::ios::binary) << "5,100,90,False,False,0,,x\r\n"
                                             "12,130,40,False,False,4711,,x\r\n"
                                             "5,101,80,False,False,0,,x\r\n"
                                             "5,160,70,False,False,0,,x\r\n";
    const TFormatSettings settings = DefaultFormatSettings();
    const std::string format = BuildReportTimeFormat(settings);

    // With the span reset and nothing loaded yet, the text is the message for an empty file.
    ResetDataSpan();
    EXPECT_EQ(ReportSpanText(format, settings), "No records in this file");
    ASSERT_TRUE(LoadRecordFile(path));
    // Record times 100 and 160 appear as 00:01:40 and 00:02:40.
    EXPECT_EQ(ReportSpanText(format, settings),
              "Data spans  00:01:40 18/Feb/82 to 00:02:40 18/Feb/82");

    const TStringList expected = {
        "Id,RSSI Av,RSSI Min,RSSI Max,Transmissions,Gaps > 600Secs,TXint Av. (Secs),"
        "TXint Max (Secs),Serial Number",
        "12,40,40,40,1,0,N/A,0,4711",
        "5,80,70,90,2,0,59,59,",
    };
    // Sorted by ID descending, 12 comes before 5, and the header's gap title carries the 600
    // passed in.
    EXPECT_EQ(ReportTableLines(BuildColumnDefinitions(600), SortedReportRows(0, false)), expected);

    // A file whose only line is one second before the epoch has that as its span.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "1,-1,50\r\n";
    ResetDataSpan();
    ASSERT_TRUE(LoadRecordFile(path));
    EXPECT_EQ(ReportSpanText(format, settings),
              "Data spans  23:59:59 17/Feb/82 to 23:59:59 17/Feb/82");

    // The summaries and the span are global, so they are cleared for the tests that follow.
    ClearSensorSummaries();
    ResetDataSpan();
}
