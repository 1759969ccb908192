// The loaded report as one snapshot: its rows (sensors heard, then the
// expected sensors never heard), their verdicts and cells, the one order of
// rows by every column, and what a snapshot gives once its loader has
// loaded another file.

#include "testing/RecordLines.h"
#include "testing/SurveyFixture.h"
#include "testing/TempFolder.h"

#include "analysis/ReportColumns.h"
#include "analysis/ReportSnapshot.h"
#include "analysis/ReportTable.h"
#include "analysis/loader/RecordLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ReportSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.IsValid());
        const std::string file = FTemp.Write("site.crf", surveyfixture::RecordFileText());
        ASSERT_TRUE(FLoader.Load(file, {}));
        ASSERT_TRUE(ReadSurveyReception(file, TVerdictSettings{}.GapSeconds, FReception));
    }

    TReportSnapshot Snapshot(bool survey = true,
                             std::vector<std::int32_t> expected = surveyfixture::ExpectedIDs()) const
    {
        TReportSettings settings;
        settings.Survey = survey;
        settings.ExpectedIDs = std::move(expected);
        return TReportSnapshot::Build(
            FLoader.Summaries(),
            {FLoader.FirstRecordTime(), FLoader.LastRecordTime(), FLoader.LinesRead()}, settings, &FReception);
    }

    static std::vector<std::string> Column(const TReportSnapshot& snapshot, std::size_t column,
                                           const std::vector<std::uint32_t>& order)
    {
        const TCellFormat format{"hh:nn", DefaultFormatSettings()};
        std::vector<std::string> cells;
        for (const std::uint32_t row : order)
            cells.push_back(ReportCellText(snapshot, row, column, format));
        return cells;
    }

    TTempFolder FTemp;
    TRecordLoader FLoader;
    TSurveyReception FReception;
};

std::vector<std::string> Ids(const std::vector<int>& ids)
{
    std::vector<std::string> texts;
    for (const int id : ids)
        texts.push_back(std::to_string(id));
    return texts;
}

TEST_F(ReportSnapshotTest, RowsHeardThenExpectedNeverHeardWithTheirVerdicts)
{
    const TReportSnapshot snapshot = Snapshot();
    ASSERT_EQ(snapshot.RowCount(), 6u);
    EXPECT_EQ(snapshot.HeardRows(), 5u);
    const std::vector<std::uint32_t> asStored = ReportRowOrder(snapshot, -1, true);
    // First appearance in the file, then 101, which was never heard.
    EXPECT_EQ(Column(snapshot, 0, asStored), Ids({102, 103, 104, 105, 200, 101}));
    EXPECT_EQ(Column(snapshot, 10, asStored),
              (std::vector<std::string>{"Lost", "Gaps", "Weak", "Good", "Unexpected", "Not heard"}));
    // A sensor never heard: its ID, no figures, "Never".
    EXPECT_EQ(Column(snapshot, 4, asStored).back(), "");
    EXPECT_EQ(Column(snapshot, 9, asStored).back(), "Never");
    EXPECT_EQ(snapshot.Summary(5), nullptr);
    EXPECT_EQ(snapshot.Counts().HeardOfExpected, 4);
    EXPECT_EQ(snapshot.Counts().Unexpected, 1);
    ASSERT_NE(snapshot.Judged(5), nullptr);
    EXPECT_EQ(snapshot.Judged(5)->SensorID, 101);
    EXPECT_EQ(snapshot.Judged(1)->Findings.Text(), "Gaps; Low delivery");
    EXPECT_EQ(snapshot.Counts().NotHeard, 1);
    EXPECT_TRUE(snapshot.HaveExpectedList());
    EXPECT_EQ(snapshot.RowOf(101), 5u);
    EXPECT_EQ(snapshot.RowOf(7), snapshot.RowCount());

    // Without the survey: the report table's rows, nobody judged.
    const TReportSnapshot table = Snapshot(false);
    EXPECT_EQ(table.RowCount(), 5u);
    EXPECT_EQ(table.HeardRows(), 5u);
    // The table's cells are those of ReportRowCells, column by column.
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        const auto cells = ReportRowCells(*table.Summary(row));
        for (std::size_t column = 0; column < cells.size(); ++column)
            EXPECT_EQ(ReportCellText(table, row, column, {}), cells[column]) << row << "," << column;
    }
}

TEST_F(ReportSnapshotTest, OneOrderForEveryColumn)
{
    const TReportSnapshot snapshot = Snapshot();
    struct TCase {
        int Column;
        bool Ascending;
        std::vector<int> Ids;
    };
    // 102: RSSI 100, heard to the half hour; 103: RSSI 100 with a gap;
    // 104: RSSI 30; 105: RSSI 120; 200: RSSI 90; 101 never heard.
    const std::vector<TCase> cases = {
        {0, true, {101, 102, 103, 104, 105, 200}},
        {0, false, {200, 105, 104, 103, 102, 101}},
        // Figures heard: the sensor never heard last either way, equal keys
        // in order of first appearance.
        {1, true, {104, 200, 102, 103, 105, 101}},
        {1, false, {105, 102, 103, 200, 104, 101}},
        {5, false, {103, 102, 104, 105, 200, 101}},
        // Serial number: no order of its own.
        {8, true, {102, 103, 104, 105, 200, 101}},
        // Last heard: never heard below every time, ties by ID.
        {9, true, {101, 102, 103, 104, 105, 200}},
        {9, false, {103, 104, 105, 200, 102, 101}},
        // Verdict: by severity, so that descending is worst first ("Good"
        // the least, below the remark "Unexpected").
        {10, false, {101, 102, 103, 104, 200, 105}},
        {10, true, {105, 200, 104, 103, 102, 101}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Column(snapshot, 0, ReportRowOrder(snapshot, c.Column, c.Ascending)), Ids(c.Ids))
            << "column " << c.Column << (c.Ascending ? " ascending" : " descending");
        // The table's rows: the same order without the sensor never heard.
        std::vector<int> heard = c.Ids;
        std::erase(heard, 101);
        EXPECT_EQ(Column(snapshot, 0, ReportRowOrder(snapshot, c.Column, c.Ascending, true)), Ids(heard))
            << "column " << c.Column;
    }
}

TEST_F(ReportSnapshotTest, AverageWithoutValuesRanksBelowEveryAverage)
{
    // 9 has no interval ("N/A"); 7 has 300 s, 8 has 60 s.
    ASSERT_TRUE(FLoader.Load(FTemp.Write("intervals.crf",
                                         Lines({RecordLine(7, 100, 50), RecordLine(9, 110, 50),
                                                RecordLine(8, 120, 50), RecordLine(8, 180, 50),
                                                RecordLine(7, 400, 50)})),
                             {}));
    const TReportSnapshot snapshot = Snapshot(false, {});
    EXPECT_EQ(Column(snapshot, 0, ReportRowOrder(snapshot, 6, true)), Ids({9, 8, 7}));
    EXPECT_EQ(Column(snapshot, 0, ReportRowOrder(snapshot, 6, false)), Ids({7, 8, 9}));
    EXPECT_EQ(Column(snapshot, 6, ReportRowOrder(snapshot, 6, true)),
              (std::vector<std::string>{"N/A", "60", "300"}));
}

TEST_F(ReportSnapshotTest, ASnapshotOfAnEarlierLoadGivesNoFiguresOfAnother)
{
    const TReportSnapshot before = Snapshot();
    const std::size_t row = before.RowOf(104);
    ASSERT_NE(before.Summary(row), nullptr);
    EXPECT_EQ(before.Summary(row)->SensorID, 104);

    // The file replaced by two lines of sensor 7: index 2 no longer exists,
    // index 0 is another sensor.
    const std::string other = FTemp.Write("site.crf", Lines({RecordLine(7, 10, 80), RecordLine(7, 70, 80)}));
    ASSERT_TRUE(FLoader.Load(other, {}));
    ASSERT_TRUE(ReadSurveyReception(other, TVerdictSettings{}.GapSeconds, FReception));
    for (std::size_t i = 0; i < before.RowCount(); ++i)
        EXPECT_EQ(before.Summary(i), nullptr) << i;
    // Its cells show the IDs and no figures; its order still works.
    EXPECT_EQ(Column(before, 0, ReportRowOrder(before, 1, true)), Ids({102, 103, 104, 105, 200, 101}));
    EXPECT_EQ(Column(before, 4, ReportRowOrder(before, -1, true)),
              (std::vector<std::string>(6, "")));

    const TReportSnapshot after = Snapshot();
    EXPECT_EQ(Column(after, 0, ReportRowOrder(after, 10, false)), Ids({101, 102, 103, 104, 105, 7}));
}

} // namespace
