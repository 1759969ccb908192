/*
 * Prints the report table in pages through an abstract TPrintSurface, with every measure in the
 * surface's device pixels. ReportPrintTable turns the summary records into rows of text, with the
 * column titles as row 0. PrintReport measures the width each column's text needs, computes a
 * TPrintLayout (line height, margins, rows per page, column edges scaled from the grid's screen
 * widths and widened where the text needs it), and may compute it again with fewer lines above the
 * table when the notes are short. For each copy it brackets the chosen pages in BeginDoc and
 * EndDoc, each page getting header, first-page notes, rows and footer, with NewPage between them.
 * Layout problems raise EPrintLayoutError before any document starts, and a progress object can
 * stop the printing after any page's rows.
 */
#include "outputs/ReportPrint.h"

#include "records/Coverage.h"
#include "analysis/SensorSummaries.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>

namespace {

// Rows of room the title line and the space above the table take, and the
// rows kept free below the table for the footer.
constexpr int LinesBelowTable = 5;
// The footer's distance from the bottom of the printable area and the time
// stamp's from its right edge, in device pixels whatever the resolution.
constexpr int FooterRise = 75;
constexpr int TimeStampInset = 10;
// Where a cell's text starts inside its box.
constexpr int CellTextLeft = 3;
constexpr int CellTextTop = 1;

// Bold and underlined, for the title lines and the time stamp.
TPrintFont HeaderFont()
{
    TPrintFont font;
    font.Bold = true;
    font.Underline = true;
    return font;
}

TPrintFont FooterFont()
{
    TPrintFont font;
    font.Underline = true;
    return font;
}

// Out-of-range rows and columns read as a static empty string, so a short row still prints empty
// boxes and the reference stays valid.
const std::string& CellOf(const TPrintTable& table, int col, int row)
{
    static const std::string empty;
    if (row < 0 || row >= static_cast<int>(table.Rows.size()))
        return empty;
    const auto& cells = table.Rows[static_cast<std::size_t>(row)];
    return col >= 0 && col < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(col)]
                                                            : empty;
}

// One box per layout column, LineHeight high, whatever the row holds.
void PrintRowBoxes(TPrintSurface& surface, const TPrintLayout& layout, const TPrintTable& table,
                   int row, int top)
{
    const int columns = static_cast<int>(layout.ColumnLeft.size());
    for (int col = 0; col < columns; ++col) {
        const int left = layout.ColumnLeft[static_cast<std::size_t>(col)];
        surface.Rectangle(left, top, layout.ColumnRight[static_cast<std::size_t>(col)],
                          top + layout.LineHeight);
        PrintCellText(surface, CellOf(table, col, row), left, top);
    }
}

// One page: header, titles again after the first page, the page's rows.
void PrintPageBody(TPrintSurface& surface, const TPrintLayout& layout, const TPrintTable& table,
                   int pageIndex)
{
    // Row 0 holds the column titles: page 1 prints them in its first slot at TableTop, and later
    // pages repeat them one line above TableTop.
    if (pageIndex > 0)
        PrintRowBoxes(surface, layout, table, 0, layout.TableTop - layout.LineHeight);
    for (int slot = 0; slot < layout.RowsPerPage; ++slot) {
        // long long keeps the product from overflowing; with 40 rows per page, page index 2 and
        // slot 5 give row 85.
        const long long row = static_cast<long long>(pageIndex) * layout.RowsPerPage + slot;
        if (row >= layout.RowCount)
            break;
        // A row whose first cell is empty keeps its slot but draws nothing, leaving a blank line.
        if (CellOf(table, 0, static_cast<int>(row)).empty())
            continue;
        PrintRowBoxes(surface, layout, table, static_cast<int>(row),
                      layout.TableTop + slot * layout.LineHeight);
    }
}

} // namespace

// Column widths are the grid's screen widths; rows.size() + 1 makes room for the title row in
// front of the records.
TPrintTable ReportPrintTable(const TGridColumnDefinitions& columns,
                             const std::vector<const TSensorSummaryRecord*>& rows)
{
    TPrintTable table;
    std::vector<std::string> titles;
    for (const TGridColumnDefinition& column : columns) {
        table.ColumnWidths.push_back(column.Width);
        titles.push_back(column.Title);
    }
    table.Rows.reserve(rows.size() + 1);
    table.Rows.push_back(std::move(titles));
    for (const TSensorSummaryRecord* row : rows) {
        const auto cells = ReportRowCells(*row);
        table.Rows.emplace_back(cells.begin(), cells.end());
    }
    return table;
}

// Halfway cases go to the even neighbour: 2.5 gives 2, 3.5 gives 4. The caller's rounding mode is
// put back afterwards.
int NearestInt(double x)
{
    // The default rounding mode of the floating-point environment rounds
    // halfway cases to the even neighbour; set it in case a library did not.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(x);
    std::fesetround(mode);
    return static_cast<int>(rounded);
}

namespace {

// Widens the columns whose text would cross their box's edge to the width
// it needs, and scales the others to what is left of the page, so that the
// table keeps its width where it can. Columns wide enough keep the edges
// they have.
void FitColumnsToText(TPrintLayout& layout, const std::vector<int>& screenWidths,
                      const std::vector<int>& needed)
{
    const std::size_t count = layout.ColumnLeft.size();
    // A needed-width list of another length leaves the scaled columns as they are.
    if (needed.size() != count)
        return;
    bool fits = true;
    for (std::size_t c = 0; c < count; ++c)
        fits = fits && layout.ColumnRight[c] - layout.ColumnLeft[c] >= needed[c];
    if (fits)
        return;

    // The width the columns share, without the scaled grid lines between
    // them, and those lines as they were.
    const int gap = count > 1 ? layout.ColumnLeft[1] - layout.ColumnRight[0] : 0;
    // Example: lefts {50, 151} and rights {150, 250} give a gap of 1 and a shared width of 250 -
    // 50 - 1 = 199.
    const long long total = layout.ColumnRight.back() - layout.ColumnLeft.front()
                            - static_cast<long long>(gap) * static_cast<long long>(count - 1);
    std::vector<bool> fixed(count, false);
    std::vector<long long> width(count, 0);
    // Each pass scales the free columns into the width the fixed ones leave, and fixes any column
    // that falls below its need at that need. Every repeat fixes one more column, so the loop
    // ends. Example: total 300, screen {100, 100, 100}, needs {150, 0, 0}: the first pass gives
    // 100 each and fixes column 0; the second scales 150 over 200 by 0.75, giving 150, 75, 75.
    for (bool changed = true; changed;) {
        changed = false;
        long long fixedSum = 0;
        long long freeScreen = 0;
        for (std::size_t c = 0; c < count; ++c) {
            if (fixed[c])
                fixedSum += needed[c];
            else
                freeScreen += std::max(screenWidths[c], 0);
        }
        // When the needs exceed the total, the scale turns negative or zero, every column ends
        // fixed at its need, and the table runs past the right margin.
        const double scale = freeScreen > 0 ? static_cast<double>(total - fixedSum) / freeScreen : 0;
        for (std::size_t c = 0; c < count; ++c) {
            if (fixed[c]) {
                width[c] = needed[c];
                continue;
            }
            width[c] = NearestInt(std::max(screenWidths[c], 0) * scale);
            if (width[c] < needed[c]) {
                fixed[c] = true;
                changed = true;
            }
        }
    }
    // The edges are rebuilt from the first left edge, with the original gap between columns.
    int left = layout.ColumnLeft.front();
    for (std::size_t c = 0; c < count; ++c) {
        layout.ColumnLeft[c] = left;
        layout.ColumnRight[c] = left + static_cast<int>(width[c]);
        left = layout.ColumnRight[c] + gap;
    }
}

} // namespace

// Example: a page 3300 high with text 50 high and 4 lines above gives LineHeight 55, TopMargin
// 165, TableTop 385 and (3300 - 165 - 220) / 55 - 5 = 48 rows per page.
TPrintLayout ComputePrintLayout(int pageWidth, int pageHeight, int textHeight,
                                const std::vector<int>& columnWidths, int rowCount,
                                const std::vector<int>& neededWidths, int linesAbove)
{
    TPrintLayout layout;
    layout.PageWidth = pageWidth;
    layout.PageHeight = pageHeight;
    layout.LineHeight = NearestInt(1.1 * textHeight);
    layout.LeftMargin = pageWidth / 20;
    layout.TopMargin = pageHeight / 20;
    layout.TableTop = layout.TopMargin + linesAbove * layout.LineHeight;
    layout.RowsPerPage =
        layout.LineHeight > 0
            ? (pageHeight - layout.TopMargin - linesAbove * layout.LineHeight) / layout.LineHeight
                  - LinesBelowTable
            : 0;
    // A text height of 0 gives a LineHeight of 0, so it lands here too.
    if (layout.RowsPerPage <= 0) {
        throw EPrintLayoutError("Nothing was printed: the page has no room for the report table "
                                "(printable area " + std::to_string(pageWidth) + " x "
                                + std::to_string(pageHeight) + " device pixels, text "
                                + std::to_string(textHeight)
                                + " pixels high). Choose a larger paper size or smaller margins.");
    }
    long long widthSum = 0;
    for (const int width : columnWidths)
        widthSum += std::max(width, 0);
    // The check also keeps XScale from dividing by zero.
    if (widthSum <= 0)
        throw EPrintLayoutError("Nothing was printed: the report table has no columns with a width");
    layout.ScreenWidthSum = static_cast<int>(widthSum);
    layout.RowCount = std::max(rowCount, 0);
    // Rounds up, counting the title row: 97 rows at 48 per page give 3 pages.
    layout.TotalPages = layout.RowCount / layout.RowsPerPage
                        + (layout.RowCount % layout.RowsPerPage != 0 ? 1 : 0);
    // Example: page width 2500, margin 125 and screen widths {100, 200} give XScale 4.5. Column 0
    // spans 125 to 575; column 1 starts at screen 101, so 454.5 rounds to the even 454 and the
    // column spans 579 to 1479.
    layout.XScale = static_cast<double>(pageWidth - 2 * layout.LeftMargin) / layout.ScreenWidthSum;

    // The columns as the grid lays them out with all of them in view: from
    // 0, a one-pixel line after each.
    int screenLeft = 0;
    for (const int width : columnWidths) {
        const int screenRight = screenLeft + std::max(width, 0);
        layout.ColumnLeft.push_back(NearestInt(screenLeft * layout.XScale) + layout.LeftMargin);
        layout.ColumnRight.push_back(NearestInt(screenRight * layout.XScale) + layout.LeftMargin);
        // The 1 skips the grid line; a negative width counts as 0.
        screenLeft = screenRight + 1;
    }
    FitColumnsToText(layout, columnWidths, neededWidths);
    return layout;
}

std::string PrintTitleLine(const std::string& fileName, std::string_view timeFormat,
                           const TFormatSettings& settings)
{
    // With no record lines read the title says so; otherwise it gives the first to last record
    // time in the report's time format.
    if (RecordLinesRead() == 0)
        return fileName + "  No records in this file";
    return fileName + "  " + RecordTimeToText(timeFormat, FirstRecordTime(), settings) + " to "
           + RecordTimeToText(timeFormat, LastRecordTime(), settings);
}

std::string PrintTimeStamp(TDateTime now, const TFormatSettings& settings)
{
    return FormatDateTime("hh:mm dd/mmm/yy", now, settings);
}

// Page 3 of 12 gives "Page  3  of  12"; two ints always fit in 64 bytes.
std::string PrintFooterText(int page, int totalPages)
{
    char text[64];
    std::snprintf(text, sizeof text, "Page  %d  of  %d", page, totalPages);
    return text;
}

TPrintFont RegularPrintFont()
{
    return TPrintFont{};
}

// Measured in the regular font the cells are printed in, titles included, plus CellTextLeft on
// each side. Empty cells add nothing, so a column of empty cells needs 0, and cells past the
// defined columns are ignored.
std::vector<int> NeededColumnWidths(TPrintSurface& surface, const TPrintTable& table)
{
    surface.SetFont(RegularPrintFont());
    std::vector<int> needed(table.ColumnWidths.size(), 0);
    for (const std::vector<std::string>& row : table.Rows) {
        for (std::size_t c = 0; c < row.size() && c < needed.size(); ++c) {
            if (!row[c].empty())
                needed[c] = std::max(needed[c], surface.TextWidth(row[c]) + 2 * CellTextLeft);
        }
    }
    return needed;
}

void PrintCellText(TPrintSurface& surface, std::string_view text, int boxLeft, int boxTop)
{
    // Set for every cell; the surface only pays when the font actually changes.
    surface.SetFont(RegularPrintFont());
    surface.TextOut(boxLeft + CellTextLeft, boxTop + CellTextTop, text);
}

// The title lines start at the top of the printable area, above TopMargin; the stamp is measured
// in the header font so that it ends TimeStampInset from the right edge. The regular font is
// restored for the callers.
void PrintPageHeader(TPrintSurface& surface, const TPrintLayout& layout, const TPrintJob& job)
{
    surface.SetFont(HeaderFont());
    surface.TextOut(layout.LeftMargin, 0, job.TitleLine);
    if (!job.SecondTitleLine.empty())
        surface.TextOut(layout.LeftMargin, layout.LineHeight, job.SecondTitleLine);
    const int stampWidth = surface.TextWidth(job.TimeStamp);
    surface.TextOut(layout.PageWidth - stampWidth - TimeStampInset, 0, job.TimeStamp);
    surface.SetFont(RegularPrintFont());
}

namespace {

// text broken at blanks into lines no wider than width (a word wider than
// the line stands alone).
std::vector<std::string> WrappedLines(TPrintSurface& surface, const std::string& text, int width)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty())
            continue;
        const std::string longer = line.empty() ? word : line + " " + word;
        // On an empty line a word is taken whatever its width, which is how an overlong word ends
        // up alone.
        if (!line.empty() && surface.TextWidth(longer) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// The job's notes wrapped at the page's margins, in the regular font.
std::vector<std::string> NoteLinesWrapped(TPrintSurface& surface, const TPrintLayout& layout,
                                          const TPrintJob& job)
{
    // The lines are measured in the same font PrintPageNotes prints them in, so the count matches
    // the printed lines.
    surface.SetFont(RegularPrintFont());
    std::vector<std::string> lines;
    for (const std::string& note : job.NoteLines) {
        for (std::string& line : WrappedLines(surface, note, layout.PageWidth - 2 * layout.LeftMargin))
            lines.push_back(std::move(line));
    }
    return lines;
}

int NoteLineCount(TPrintSurface& surface, const TPrintLayout& layout, const TPrintJob& job)
{
    // PrintReport uses this count to size the space above the table.
    return job.NoteLines.empty() ? 0 : static_cast<int>(NoteLinesWrapped(surface, layout, job).size());
}

} // namespace

// The job's notes under the title lines, down to the line above the column
// titles that later pages repeat.
void PrintPageNotes(TPrintSurface& surface, const TPrintLayout& layout, const TPrintJob& job)
{
    if (job.NoteLines.empty())
        return;
    // Notes start on the third line, below both title lines; any that reach the line kept for the
    // repeated column titles are left out.
    int top = 2 * layout.LineHeight;
    const int bottom = layout.TableTop - layout.LineHeight;
    for (const std::string& line : NoteLinesWrapped(surface, layout, job)) {
        if (top + layout.LineHeight > bottom)
            return;
        surface.TextOut(layout.LeftMargin, top, line);
        top += layout.LineHeight;
    }
}

// The footer is centred on the page, FooterRise pixels above the bottom of the printable area, and
// page numbers start at 1.
void PrintPageFooter(TPrintSurface& surface, const TPrintLayout& layout, int pageIndex)
{
    surface.SetFont(FooterFont());
    const std::string text = PrintFooterText(pageIndex + 1, layout.TotalPages);
    surface.TextOut(layout.PageWidth / 2 - surface.TextWidth(text) / 2,
                    layout.PageHeight - FooterRise, text);
}

TPrintOutcome PrintReport(TPrintSurface& surface, const TPrintTable& table, const TPrintJob& job,
                          TPrintProgress* progress)
{
    surface.SetFont(RegularPrintFont());
    // Measured once; both layouts below share it.
    const std::vector<int> needed = NeededColumnWidths(surface, table);
    const auto layoutWith = [&](int linesAbove) {
        return ComputePrintLayout(surface.PageWidth(), surface.PageHeight(), surface.TextHeight("A"),
                                  table.ColumnWidths, static_cast<int>(table.Rows.size()), needed,
                                  linesAbove);
    };
    // This first layout supplies the LineHeight and margins used to count the note lines.
    TPrintLayout layout = layoutWith(PrintLinesAboveTable);
    if (job.TableUnderNotes) {
        // Under the two title lines and the notes, the line later pages
        // repeat the column titles in, then the table.
        const int notesBottom = (2 + NoteLineCount(surface, layout, job)) * layout.LineHeight;
        const int lines =
            1 + std::max(0, (notesBottom - layout.TopMargin + layout.LineHeight - 1) / layout.LineHeight);
        if (lines < PrintLinesAboveTable)
            layout = layoutWith(lines);
    }

    // A FromPage or ToPage of 0 or less means the first or last page, and ToPage is capped at
    // TotalPages. Example: FromPage 5 in a 3-page report leaves no pages.
    const int firstPage = job.FromPage <= 0 ? 1 : job.FromPage;
    const int lastPage = job.ToPage <= 0 ? layout.TotalPages : std::min(job.ToPage, layout.TotalPages);
    std::vector<int> pages;
    for (int page = firstPage; page <= lastPage; ++page)
        pages.push_back(page - 1);
    if (job.Order == TPageOrder::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    // A range left from a longer report: an empty job would come out as a
    // blank page.
    if (pages.empty()) {
        // The max keeps the message from naming an end before the start when ToPage is 0.
        throw EPrintLayoutError("Nothing was printed: pages " + std::to_string(firstPage) + " to "
                                + std::to_string(std::max(job.ToPage, firstPage))
                                + " were asked for, and the report has "
                                + std::to_string(layout.TotalPages)
                                + (layout.TotalPages == 1 ? " page" : " pages"));
    }

    // With Copies of 0 or less nothing is begun and Printed is still returned.
    for (int copy = 1; copy <= job.Copies; ++copy) {
        if (progress != nullptr)
            progress->CopyStarting(copy, job.Copies);
        // Each copy is its own document as far as this code is concerned; TPrinterSurface may keep
        // the copies in one file.
        surface.BeginDoc();
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const int pageIndex = pages[i];
            PrintPageHeader(surface, layout, job);
            // Notes go only on the report's first page, not on the first page printed.
            if (pageIndex == 0)
                PrintPageNotes(surface, layout, job);
            if (progress != nullptr) {
                // The rows up to the end of this page, capped at RowCount, are reported as the
                // progress.
                const long long rowsThrough = std::min<long long>(
                    static_cast<long long>(pageIndex + 1) * layout.RowsPerPage, layout.RowCount);
                progress->PageStarting(copy, job.Copies, pageIndex + 1, layout.TotalPages,
                                       static_cast<int>(rowsThrough), layout.RowCount);
            }
            PrintPageBody(surface, layout, table, pageIndex);
            // Abort is checked after the rows and before the footer; CopyFinished still runs so
            // the progress closes the copy.
            if (progress != nullptr && progress->AbortRequested()) {
                surface.AbortDoc();
                progress->CopyFinished();
                return TPrintOutcome::Aborted;
            }
            PrintPageFooter(surface, layout, pageIndex);
            // NewPage comes only between pages, so the last page is not followed by a blank one.
            if (i + 1 < pages.size())
                surface.NewPage();
            if (progress != nullptr)
                progress->PageDone(pageIndex + 1);
        }
        surface.EndDoc();
        if (progress != nullptr)
            progress->CopyFinished();
    }
    return TPrintOutcome::Printed;
}
