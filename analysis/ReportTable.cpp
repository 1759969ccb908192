/*
 * Builds the coverage report's column list, row order, cell texts, data-span line and CSV lines
 * from the shared column table (ReportColumns) and the loader's sensor summaries. Column
 * definitions and row cells both walk ReportColumns in index order, so titles and cells line up by
 * position. SortRows keeps the summaries with transmissions, asks OrderReportRows for an index
 * order and maps it back to pointers into the summaries it was given. ReportTableLines then turns
 * a column list and such sorted rows into comma-joined lines.
 */
#include "analysis/ReportTable.h"

#include "analysis/ReportColumns.h"
#include "records/Coverage.h"

#include <algorithm>

void AddColumnDefinition(TGridColumnDefinitions& list, int width, const std::string& title)
{
    list.push_back(TGridColumnDefinition{width, title});
}

TGridColumnDefinitions BuildColumnDefinitions(std::int32_t gapSeconds)
{
    TGridColumnDefinitions list;
    const std::vector<TReportColumn>& columns = ReportColumns();
    // Only the first ReportColumnCount entries of ReportColumns are used, so the table must hold
    // at least that many.
    for (std::size_t i = 0; i < ReportColumnCount; ++i)
        AddColumnDefinition(list, columns[i].Width, columns[i].Title(gapSeconds));
    return list;
}

TGridColumnDefinitions BuildColumnDefinitions()
{
    return BuildColumnDefinitions(GapSeconds);
}

namespace {

template <class TSummaries>
std::vector<const TSensorSummaryRecord*> SortRows(const TSummaries& summaries, int column,
                                                  bool ascending)
{
    // A summary with no transmissions gets no row. The pointers point into summaries, so for a
    // TSensorSummaryList they show whatever the loader holds later.
    std::vector<const TSensorSummaryRecord*> heard;
    for (const TSensorSummaryRecord& s : summaries) {
        if (s.Transmissions > 0)
            heard.push_back(&s);
    }
    // Beyond the table's sortable columns the rows keep their order.
    const int by = column >= 0 && column < SortableReportColumns ? column : -1;
    // OrderReportRows sees each row as a TRowView of its SensorID and record and returns indexes
    // into heard; column 8 (serial number) or -3 both reach it as -1.
    const std::vector<std::uint32_t> order = OrderReportRows(
        heard.size(), [&heard](std::size_t i) { return TRowView{heard[i]->SensorID, heard[i]}; }, by,
        ascending);
    std::vector<const TSensorSummaryRecord*> rows;
    rows.reserve(order.size());
    // heard rearranged by order.
    for (const std::uint32_t i : order)
        rows.push_back(heard[i]);
    return rows;
}

} // namespace

std::vector<const TSensorSummaryRecord*>
SortedReportRows(const std::vector<TSensorSummaryRecord>& summaries, int column, bool ascending)
{
    return SortRows(summaries, column, ascending);
}

std::vector<const TSensorSummaryRecord*> SortedReportRows(const TSensorSummaryList& summaries, int column,
                                                          bool ascending)
{
    return SortRows(summaries, column, ascending);
}

std::vector<const TSensorSummaryRecord*> SortedReportRows(int column, bool ascending)
{
    return SortRows(SensorSummaries(), column, ascending);
}

std::array<std::string, ReportColumnCount> ReportRowCells(const TSensorSummaryRecord& s)
{
    const std::vector<TReportColumn>& columns = ReportColumns();
    // The same view shape SortRows hands to OrderReportRows.
    const TRowView row{s.SensorID, &s};
    const TCellFormat format;
    std::array<std::string, ReportColumnCount> cells;
    for (std::size_t i = 0; i < ReportColumnCount; ++i)
        cells[i] = columns[i].Cell(row, format);
    return cells;
}

std::string BuildReportTimeFormat(const TFormatSettings& settings)
{
    std::string format = "hh";
    format += settings.TimeSeparator;
    format += "mm";
    format += settings.TimeSeparator;
    format += "ss dd";
    format += settings.DateSeparator;
    format += "mmm";
    format += settings.DateSeparator;
    format += "yy";
    return format;
}

std::string ReportSpanText(const TReportSpan& span, std::string_view timeFormat,
                           const TFormatSettings& settings)
{
    // Without a line both ends are -1, which would read as the second
    // before the record epoch: a date that is in no file.
    if (!span.HaveData())
        return "No records in this file";
    // The two spaces after "spans" belong to the text.
    return "Data spans  " + RecordTimeToText(timeFormat, span.First, settings) + " to "
           + RecordTimeToText(timeFormat, span.Last, settings);
}

std::string ReportSpanText(std::string_view timeFormat, const TFormatSettings& settings)
{
    // RecordLinesRead travels with the two times because -1 is also a real record time.
    return ReportSpanText(TReportSpan{FirstRecordTime(), LastRecordTime(), RecordLinesRead()},
                          timeFormat, settings);
}

std::string ReportSpanText(std::string_view timeFormat)
{
    return ReportSpanText(timeFormat, LocaleFormatSettings());
}

TStringList ReportTableLines(const TGridColumnDefinitions& columns,
                             const std::vector<const TSensorSummaryRecord*>& rows)
{
    TStringList titles;
    for (const TGridColumnDefinition& column : columns)
        titles.push_back(column.Title);
    TStringList lines;
    lines.reserve(rows.size() + 1);
    lines.push_back(JoinStrings(titles, ","));
    for (const TSensorSummaryRecord* row : rows) {
        // The cells come from ReportRowCells, not from columns; columns only gives the title line,
        // so it must list the same columns in the same order.
        const auto cells = ReportRowCells(*row);
        lines.push_back(JoinStrings(TStringList(cells.begin(), cells.end()), ","));
    }
    return lines;
}
