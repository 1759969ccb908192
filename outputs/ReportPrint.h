#pragma once

// The printed coverage report without a printer: the page arithmetic and
// the order in which headers, ruled cells and footers are drawn. The report
// window, its print preview and telmora-cli draw through this one routine
// onto a TPrintSurface (the printer, the preview, a PDF file, or in the
// tests a surface that records every call).

#include "analysis/ReportTable.h"
#include "support/DateTimeUtils.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// ----------------------------------------------------------- surface ----

// The font of the print, always black.
struct TPrintFont {
    std::string Name = "Times New Roman";
    int Points = 10;
    bool Bold = false;
    bool Underline = false;
    bool operator==(const TPrintFont&) const = default;
};

// A paged drawing surface in device pixels, origin at the top-left corner of
// the printable area.
class TPrintSurface {
public:
    virtual ~TPrintSurface() = default;

    // The printable area in portrait orientation.
    virtual int PageWidth() = 0;
    virtual int PageHeight() = 0;

    virtual void SetFont(const TPrintFont& font) = 0;
    // Advance width and full line height (ascent plus descent) of text in
    // the current font.
    virtual int TextWidth(std::string_view text) = 0;
    virtual int TextHeight(std::string_view text) = 0;
    // Draws text in black with its top-left corner at (x, y), unclipped.
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    // A box from (left, top) to (right, bottom): a black outline one device
    // pixel wide around a white fill.
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;

    // One print job: begun, its pages separated by NewPage, then ended or
    // aborted (an aborted job is cancelled, nothing of it comes out).
    virtual void BeginDoc() = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    virtual void AbortDoc() = 0;
};

// ------------------------------------------------------------ layout ----

// What is printed: the column widths as the report grid has them on screen,
// row 0 the column titles, then one row per sensor (cells in column order).
struct TPrintTable {
    std::vector<int> ColumnWidths;
    std::vector<std::vector<std::string>> Rows;
};

// The report table's columns and rows (in the order given) as they print.
TPrintTable ReportPrintTable(const TGridColumnDefinitions& columns,
                             const std::vector<const TSensorSummaryRecord*>& rows);

// The page quantities, in device pixels.
struct TPrintLayout {
    int PageWidth = 0;
    int PageHeight = 0;
    int LineHeight = 0;
    int LeftMargin = 0;
    int TopMargin = 0;
    int TableTop = 0;
    int RowsPerPage = 0;
    int RowCount = 0;
    int TotalPages = 0;
    int ScreenWidthSum = 0;
    double XScale = 0.0;
    // Left and right edge of every column on the page.
    std::vector<int> ColumnLeft;
    std::vector<int> ColumnRight;
};

// Raised when a table cannot be laid out on the page: no room for a single
// row (a tiny page or a huge font), or columns without any width.
class EPrintLayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// x taken to the nearest integer, a value exactly halfway going to the even
// neighbour.
int NearestInt(double x);

// The page quantities for a printable area, the height of a line of text in
// the print font and the table. The column edges come from the column
// widths: columns laid out from 0 with a one-pixel line between neighbours,
// scaled to the width between the margins. Raises EPrintLayoutError when
// RowsPerPage would be 0 or less or the widths add up to 0 or less.
//
// neededWidths, when given (one per column), are the widths the columns'
// texts need (NeededColumnWidths): a column narrower than that is widened
// to it and the others are scaled to the rest of the width, so that no text
// crosses its box's edge. When every column is wide enough the edges are
// those above.
//
// linesAbove: the lines of the page above the table, the report's
// PrintLinesAboveTable unless given.
inline constexpr int PrintLinesAboveTable = 8;
TPrintLayout ComputePrintLayout(int pageWidth, int pageHeight, int textHeight,
                                const std::vector<int>& columnWidths, int rowCount,
                                const std::vector<int>& neededWidths = {},
                                int linesAbove = PrintLinesAboveTable);

// The width each column's box needs for its widest text (title or cell) in
// the regular print font, with the text's inset on both sides.
std::vector<int> NeededColumnWidths(TPrintSurface& surface, const TPrintTable& table);

// --------------------------------------------------------- printing ----

// The order in which pages leave the printer. A printer that stacks face up
// gets the last page first; a file read on screen gets page 1 first.
enum class TPageOrder { LastPageFirst, ReadingOrder };

// Seen by the progress window while a report prints.
class TPrintProgress {
public:
    virtual ~TPrintProgress() = default;
    // A copy (1-based, of copies) is about to start: the progress window
    // shows itself afresh, clearing any abort request.
    virtual void CopyStarting(int copy, int copies) = 0;
    // Page (1-based) of totalPages is about to be drawn; the pages up to
    // and including it hold rowsThrough of the table's rowCount rows (the
    // title row counted).
    virtual void PageStarting(int copy, int copies, int page, int totalPages, int rowsThrough,
                              int rowCount) = 0;
    // Asked once per page, after its rows are drawn.
    virtual bool AbortRequested() = 0;
    // A page has been handed over; the user can act meanwhile.
    virtual void PageDone(int page) = 0;
    // The copy has ended or was aborted: the progress window closes.
    virtual void CopyFinished() = 0;
};

// What to print besides the table.
struct TPrintJob {
    // The record file's full path and the data span, e.g.
    // "/data/site.crf  08:00:00 03/Mar/04 to 16:00:00 03/Mar/04".
    std::string TitleLine;
    // A second line under it, when not empty (a comparison names its two
    // files, one a line); the report has none.
    std::string SecondTitleLine;
    // Lines of plain text under the title lines on the first page, each
    // wrapped at the page's margins, as many as the room above the table
    // holds (a comparison's counts and tolerances); the report has none.
    std::vector<std::string> NoteLines;
    // The table starts under the notes, with one line for the column titles
    // that later pages repeat, in place of the report's fixed band (a
    // comparison); never lower than the report's.
    bool TableUnderNotes = false;
    // The time of printing, e.g. "14:05 03/Mar/04".
    std::string TimeStamp;
    int Copies = 1;
    // Pages to print, 1-based and inclusive; 0 for the first and the last.
    int FromPage = 0;
    int ToPage = 0;
    TPageOrder Order = TPageOrder::LastPageFirst;
};

enum class TPrintOutcome { Printed, Aborted };

// The title line: fileName, two blanks and the data span in timeFormat;
// "No records in this file" in place of the span when no line set it.
std::string PrintTitleLine(const std::string& fileName, std::string_view timeFormat,
                           const TFormatSettings& settings);
// The time of printing as "hh:mm dd/mmm/yy" with the locale's separators
// and month names.
std::string PrintTimeStamp(TDateTime now, const TFormatSettings& settings);
// "Page  3  of  7".
std::string PrintFooterText(int page, int totalPages);

// Lays out table for surface and prints job.Copies copies, each a print job
// of its own holding the pages job.FromPage to job.ToPage in job.Order.
// Every page: the title line and time stamp at the top in bold underlined
// type, the column titles above the table on every page but the first, a
// ruled box for each row whose first cell is not empty, and "Page  p  of  n"
// at the foot. An abort request, looked at after each page's rows, cancels
// the job being printed and every copy after it. Raises EPrintLayoutError
// (before anything is drawn) when the table does not fit the page, or when
// the pages asked for lie past the report's last page. A range reaching
// past the last page ends there.
TPrintOutcome PrintReport(TPrintSurface& surface, const TPrintTable& table, const TPrintJob& job,
                          TPrintProgress* progress = nullptr);

// The steps of PrintReport, for a page p (0-based).
void PrintPageHeader(TPrintSurface& surface, const TPrintLayout& layout, const TPrintJob& job);
// The job's NoteLines under the title lines, wrapped, as many as fit above
// the table.
void PrintPageNotes(TPrintSurface& surface, const TPrintLayout& layout, const TPrintJob& job);
void PrintPageFooter(TPrintSurface& surface, const TPrintLayout& layout, int pageIndex);
void PrintCellText(TPrintSurface& surface, std::string_view text, int boxLeft, int boxTop);

// The regular print font and its line height ("A" measured in it).
TPrintFont RegularPrintFont();
