#pragma once

// The coverage report table without a window: its columns, the order of its
// rows, the texts of its cells, the data span line and the table as CSV
// lines. The report grid, telmora-cli, the CSV export and the printed
// report all take their texts from here.

#include "analysis/SensorSummaries.h"
#include "support/DateTimeUtils.h"
#include "support/KestrixBasicLibrary.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One column of the report: width in pixels and title.
struct TGridColumnDefinition {
    int Width = 0;
    std::string Title;
};
using TGridColumnDefinitions = std::vector<TGridColumnDefinition>;

constexpr int ReportColumnCount = 9;
// Columns 0 to 7 can be sorted by; the serial number (8) cannot.
constexpr int SortableReportColumns = 8;

// Lengthens list by one entry.
void AddColumnDefinition(TGridColumnDefinitions& list, int width, const std::string& title);

// The nine report columns; the gaps column's title carries gapSeconds
// ("Gaps > 600Secs").
TGridColumnDefinitions BuildColumnDefinitions(std::int32_t gapSeconds);
// The same for the current GapSeconds.
TGridColumnDefinitions BuildColumnDefinitions();

// The summaries that get a row (Transmissions above 0), sorted by the key of
// column 0..7 (ReportRowOrder's order), smaller keys first when ascending. Equal keys keep the order
// of summaries; a column outside 0..7 leaves that order as it is. Column 0
// is the numeric ID; column 6 (average interval) ranks a sensor without
// intervals ("N/A") below every average. The pointers are into summaries
// and are valid until it changes.
std::vector<const TSensorSummaryRecord*>
SortedReportRows(const std::vector<TSensorSummaryRecord>& summaries, int column, bool ascending);
// The same for SensorSummaries().
std::vector<const TSensorSummaryRecord*> SortedReportRows(int column, bool ascending);
// The same for a list read in place (a timeline's summaries).
std::vector<const TSensorSummaryRecord*> SortedReportRows(const TSensorSummaryList& summaries, int column,
                                                          bool ascending);

// The nine cell texts of a sensor's row, in column order: plain decimal
// numbers, truncated averages from the 64-bit totals, "N/A" for an average
// without anything to average, the serial number as stored.
std::array<std::string, ReportColumnCount> ReportRowCells(const TSensorSummaryRecord& summary);

// "hh" TS "mm" TS "ss dd" DS "mmm" DS "yy" with the separators of settings,
// e.g. "hh:mm:ss dd/mmm/yy".
std::string BuildReportTimeFormat(const TFormatSettings& settings);

// "Data spans  " + first time + " to " + last time, in timeFormat, for the
// current data span; "No records in this file" when no line set it.
std::string ReportSpanText(std::string_view timeFormat, const TFormatSettings& settings);
// The same for a span.
struct TReportSpan;
std::string ReportSpanText(const TReportSpan& span, std::string_view timeFormat,
                           const TFormatSettings& settings);
std::string ReportSpanText(std::string_view timeFormat);

// The table as CSV lines: the titles, then one line per row with its nine
// cells, each joined by ",", with no quoting. Saved with SaveLinesToFile,
// which joins the lines with CR LF and ends the last without one.
TStringList ReportTableLines(const TGridColumnDefinitions& columns,
                             const std::vector<const TSensorSummaryRecord*>& rows);
