#pragma once

// The comparison window: two surveys of one site side by side, one row per
// sensor, sorted by a click on a column title as the report is (right
// button ascending, left and middle descending), rows that got worse or
// better tinted and named in the Change column, the summary line below,
// and the comparison exported as CSV, printed or saved as PDF.

#include "analysis/Comparison.h"
#include "support/ui/KestrixDialogs.h"

#include <QDialog>

#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPrinter;
class TStringGrid;
struct TPrintJob;
struct TPrintTable;

class TfrmCompare : public QDialog {
    Q_OBJECT

public:
    // timeFormat: the report's format for record times.
    TfrmCompare(TComparison comparison, std::string timeFormat, QWidget* parent = nullptr);

    // The tints of rows that got worse and better; the Change column says
    // the same in words.
    static QColor WorseTint();
    static QColor BetterTint();

    QMenuBar* mnuMain;
    QMenu* mnuFile;
    QAction* mnuExportCSV;
    QAction* mnuPrint;
    QAction* mnuSavePDF;
    QAction* mnuClose;
    TStringGrid* grdCompare;
    QLabel* lblSummary;
    TSaveDialog dlgSave;

    const TComparison& Comparison() const { return FComparison; }
    // The rows in the order the grid shows them.
    const std::vector<const TComparisonRow*>& Rows() const { return FRows; }
    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FSortAscending; }

    // Writes the rows sorted by column (ComparisonColumnSorts), the tints
    // and the sort mark.
    void FillGrid(int column, bool ascending);
    // A title sorts; a column that does not sort (the serial number) does
    // nothing.
    void grdCompareMouseDown(Qt::MouseButton button, int x, int y);
    // "Export as CSV": the comparison in the grid's order, to a file the
    // user names ("<A's name>-compare.csv" proposed in A's folder).
    void ExportCSV();
    // "Print": through the print dialog onto the application's printer,
    // across landscape pages.
    void Print();
    // "Save as PDF": the printed pages as a PDF file the user names.
    void SavePDF();

private:
    TPrintTable PrintTable() const;
    TPrintJob PrintJob() const;
    std::string OutputFolder() const;

    TComparison FComparison;
    std::string FTimeFormat;
    std::vector<const TComparisonRow*> FRows;
    int FSortColumn = 0;
    bool FSortAscending = true;
};
