/*
 * Builds a comparison's CSV as a list of lines, then writes them as one file. ComparisonLines
 * gives three one-cell header lines, the column titles and one line per row, in the order the
 * caller passes the rows. WriteComparisonCsv checks the target against both compared record files
 * first, then joins the lines with CR LF and hands the whole text to WriteWholeFile.
 */
#include "outputs/CompareExport.h"

#include "support/WholeFile.h"

namespace {

// A line of one cell, quoted when a spreadsheet would otherwise split it.
std::string OneCell(const std::string& text)
{
    // Text with neither a comma nor a quote is returned as is. Otherwise each quote is doubled and
    // the whole is wrapped in quotes, so a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

} // namespace

TStringList ComparisonLines(const TComparison& comparison,
                            const std::vector<const TComparisonRow*>& rows,
                            std::string_view timeFormat, const TFormatSettings& settings)
{
    TStringList lines;
    // The four extra lines are the three header lines and the title line.
    lines.reserve(rows.size() + 4);
    lines.push_back(OneCell("A: " + SurveyTitle(comparison.A, timeFormat, settings)));
    lines.push_back(OneCell("B: " + SurveyTitle(comparison.B, timeFormat, settings)));
    lines.push_back("Gaps at or above " + std::to_string(comparison.Settings.GapSeconds)
                    + " s, repeated signals "
                    + (comparison.Settings.IgnoreRepeats ? "ignored" : "counted"));
    TStringList titles;
    for (const TGridColumnDefinition& column : ComparisonColumnDefinitions())
        titles.push_back(column.Title);
    // The titles and the row cells are joined without OneCell, so no cell of the table is quoted.
    lines.push_back(JoinStrings(titles, ","));
    for (const TComparisonRow* row : rows) {
        const auto cells = ComparisonRowCells(*row);
        lines.push_back(JoinStrings(TStringList(cells.begin(), cells.end()), ","));
    }
    return lines;
}

void WriteComparisonCsv(const std::string& fileName, const TComparison& comparison,
                        const std::vector<const TComparisonRow*>& rows,
                        std::string_view timeFormat, const TFormatSettings& settings)
{
    // Both checks run before any line is built or written.
    RefuseRecordFileTarget(fileName, comparison.A.FileName);
    RefuseRecordFileTarget(fileName, comparison.B.FileName);
    WriteWholeFile(fileName, JoinStrings(ComparisonLines(comparison, rows, timeFormat, settings), "\r\n"));
}
