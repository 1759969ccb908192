#pragma once

// The comparison window: two surveys of one site side by side, one row per
// sensor, sorted by a click on a column title as the report is (right
// button ascending, left and middle descending), rows that got worse or
// better tinted and named in the Change column, the summary line below,
// and the comparison exported as CSV, printed or saved as PDF. The grid is
// a view of the window's model (TCompareModel), which holds the comparison
// and its order; the highlighted row stays on its sensor when the order
// changes.

#include "analysis/Comparison.h"
#include "windows/CompareModel.h"
#include "support/ui/KestrixDialogs.h"

#include <QDialog>

#include <string>
#include <vector>

class QAction;
class QItemSelectionModel;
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

    QMenuBar* mnuMain;
    QMenu* mnuFile;
    QAction* mnuExportCSV;
    QAction* mnuPrint;
    QAction* mnuSavePDF;
    QAction* mnuClose;
    TStringGrid* grdCompare;
    QLabel* lblSummary;
    TSaveDialog dlgSave;

    TCompareModel* Model() const { return FModel; }
    const TComparison& Comparison() const { return FModel->Comparison(); }
    // The rows in the order the grid shows them.
    const std::vector<const TComparisonRow*>& Rows() const { return FModel->Rows(); }
    int SortColumn() const { return FModel->SortColumn(); }
    bool SortAscending() const { return FModel->SortAscending(); }

    // Sorts the model by column (a column that does not sort changes
    // nothing) and marks the column's title.
    void SortBy(int column, bool ascending);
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

    TCompareModel* FModel;
    QItemSelectionModel* FSelection;
    std::string FTimeFormat;
};
