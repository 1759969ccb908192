/*
 * Turns a comparison into the two pieces the printed report's code prints from: a TPrintTable of
 * titles and rows, and a TPrintJob with title lines, notes and the time stamp. The two are built
 * independently. The table keeps the rows in the order the caller chose.
 */
#include "outputs/ComparePrint.h"

TPrintTable ComparisonPrintTable(const std::vector<const TComparisonRow*>& rows,
                                 const std::vector<int>& columnWidths)
{
    TPrintTable table;
    std::vector<std::string> titles;
    const TGridColumnDefinitions columns = ComparisonColumnDefinitions();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // A given width is used for each column it covers, and later columns fall back to the
        // definition's width. So 3 widths for 16 columns set only the first 3.
        table.ColumnWidths.push_back(c < columnWidths.size() ? columnWidths[c] : columns[c].Width);
        titles.push_back(columns[c].Title);
    }
    table.Rows.reserve(rows.size() + 1);
    // The titles are the table's first row, ahead of every data row.
    table.Rows.push_back(std::move(titles));
    for (const TComparisonRow* row : rows) {
        const auto cells = ComparisonRowCells(*row);
        table.Rows.emplace_back(cells.begin(), cells.end());
    }
    return table;
}

TPrintJob ComparisonPrintJob(const TComparison& comparison, std::string_view timeFormat,
                             const TFormatSettings& settings, TDateTime now)
{
    TPrintJob job;
    job.TitleLine = ComparisonConclusion(comparison);
    job.SecondTitleLine = "A: " + SurveyShortTitle(comparison.A, timeFormat, settings) + "     B: "
                          + SurveyShortTitle(comparison.B, timeFormat, settings);
    job.NoteLines.push_back(ComparisonCountsText(comparison));
    // Only a judged comparison gets the tolerance note, so an unjudged one prints a single note
    // line.
    if (comparison.Judged)
        job.NoteLines.push_back(ComparisonToleranceText(comparison));
    job.TimeStamp = PrintTimeStamp(now, settings);
    job.Order = TPageOrder::ReadingOrder;
    job.TableUnderNotes = true;
    return job;
}
