#pragma once

// The report's columns, one entry each: width, title, the text of a row's
// cell and the key its rows are sorted by. The report table's own nine
// columns come first (the table CSV, the print and telmora-cli show those
// alone); the survey's columns follow them in the report window and the
// survey report. A new column is one more entry in ReportColumns().
//
// The order of the rows by any column lives here only: ReportRowOrder.

#include "analysis/ReportSnapshot.h"
#include "support/DateTimeUtils.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// How record times are written in cells.
struct TCellFormat {
    std::string TimeFormat;
    TFormatSettings Format;
};

// What a cell is made of: the sensor, its figures (nullptr for a sensor
// never heard) and its verdict.
struct TRowView {
    std::int32_t SensorID = 0;
    const TSensorSummaryRecord* Summary = nullptr;
    TVerdict Verdict = TVerdict::Good;
    // Its judgement with the survey (figures by value); nullptr without.
    const TSurveySensor* Judged = nullptr;
};

// The key a row is sorted by. Rows without the figure at all (a sensor
// never heard, in a column of figures heard) come last in either
// direction; a figure without a value (the average of no intervals, "N/A")
// ranks below every value.
struct TRowKey {
    bool Absent = false;
    bool HasValue = true;
    std::int64_t Value = 0;
};

struct TReportColumn {
    int Width = 0;
    // The title for a gap threshold (only the gaps column uses it).
    std::string (*Title)(std::int32_t gapSeconds) = nullptr;
    std::string (*Cell)(const TRowView& row, const TCellFormat& format) = nullptr;
    // nullptr: the column cannot be sorted by.
    TRowKey (*Key)(const TRowView& row) = nullptr;
    // Equal keys in ascending ID order rather than in the rows' own order.
    bool TiesByID = false;
};

// Every column the report window shows, in order: the report table's own
// (ReportColumnCount of them, see ReportTable.h) and then the survey's.
const std::vector<TReportColumn>& ReportColumns();

// The row of the snapshot as cells see it.
TRowView ReportRowView(const TReportSnapshot& snapshot, std::size_t row);

// The text of a cell of the snapshot's row.
std::string ReportCellText(const TReportSnapshot& snapshot, std::size_t row, std::size_t column,
                           const TCellFormat& format);

// The order of count rows, row i seen as rowView(i), by column: indexes
// 0 .. count - 1 as described for ReportRowOrder.
std::vector<std::uint32_t> OrderReportRows(std::size_t count,
                                           const std::function<TRowView(std::size_t)>& rowView,
                                           int column, bool ascending);

// The rows of the snapshot (indexes) in the order of column, smaller keys
// first when ascending. Equal keys keep the rows' order (first appearance
// in the file, then the sensors never heard by ID), or go by ascending ID
// where the column says so. A column that cannot be sorted by leaves the
// rows' order. heardOnly: the rows of the report table, without the
// expected sensors never heard.
std::vector<std::uint32_t> ReportRowOrder(const TReportSnapshot& snapshot, int column,
                                          bool ascending, bool heardOnly = false);
