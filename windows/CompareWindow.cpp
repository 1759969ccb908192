/*
 * Builds the comparison dialog in code: a menu, a label naming surveys A and B, the grid bound to
 * the TCompareModel and its selection model, and a summary label. Sorting goes through SortBy,
 * which reorders the model and marks the grid's title together, and a click on the title row picks
 * the column while the mouse button picks the direction. Export, print and PDF all read the
 * model's current rows, so they follow the shown order. Print and PDF both build their table from
 * the grid's column widths and their job from the comparison, and they refuse a target that is
 * either survey's record file before any drawing starts.
 */
#include "windows/CompareWindow.h"

#include "outputs/CompareExport.h"
#include "outputs/ComparePrint.h"
#include "outputs/Exports.h"
#include "outputs/PdfFile.h"
#include "outputs/PrinterSurface.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ProductInfo.h"
#include "support/WholeFile.h"
#include "support/ui/Application.h"
#include "support/ui/ApplicationPrinter.h"
#include "support/ui/LocalText.h"
#include "support/ui/StringGrid.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include <utility>

namespace {

const std::string CsvExtension = "csv";
const std::string CsvFilter = "CSV files|*.csv";
const std::string PdfExtension = "pdf";

} // namespace

// FSelection is built from FModel, which works because FModel is declared before it. Both are
// parented to the dialog, so they go when it does.
TfrmCompare::TfrmCompare(TComparison comparison, std::string timeFormat, QWidget* parent)
    : QDialog(parent),
      dlgSave(this),
      FModel(new TCompareModel(std::move(comparison), this)),
      FSelection(new QItemSelectionModel(FModel, this)),
      FTimeFormat(std::move(timeFormat))
{
    setObjectName("frmCompare");
    setWindowTitle("Compare surveys");
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1180, 520);

    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName("mnuMain");
    mnuMain->setNativeMenuBar(false);
    // Each menu action gets an object name equal to its member's name.
    const auto item = [](QMenu* menu, const char* caption, const char* name) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    mnuFile = mnuMain->addMenu("&File");
    mnuFile->setObjectName("mnuFile");
    mnuExportCSV = item(mnuFile, "&Export as CSV", "mnuExportCSV");
    mnuPrint = item(mnuFile, "&Print", "mnuPrint");
    mnuSavePDF = item(mnuFile, "Save as P&DF", "mnuSavePDF");
    mnuClose = item(mnuFile, "&Close", "mnuClose");

    // Both files and spans above the table, so that it is clear which
    // survey is A and which is B.
    const TFormatSettings settings = LocaleFormatSettings();
    // The comparison lives in the model, so this reference stays good for the dialog's lifetime.
    const TComparison& compared = Comparison();
    auto* files = new QLabel(this);
    files->setObjectName("lblFiles");
    files->setTextFormat(Qt::PlainText);
    files->setText(FromLocal("A (before): " + SurveyTitle(compared.A, FTimeFormat, settings)
                             + "\nB (after): " + SurveyTitle(compared.B, FTimeFormat, settings)));
    files->setTextInteractionFlags(Qt::TextSelectableByMouse);

    grdCompare = new TStringGrid(this);
    grdCompare->setObjectName("grdCompare");
    grdCompare->SetModel(FModel);
    grdCompare->SetSelectionModel(FSelection);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName("lblSummary");
    lblSummary->setTextFormat(Qt::PlainText);
    lblSummary->setWordWrap(true);
    // The conclusion first, then the counts and spans, then how better and
    // worse were told from the same.
    std::string summary = ComparisonSummaryText(compared, FTimeFormat, settings);
    // The conclusion and tolerance text are added only for a judged comparison; an unjudged one
    // shows the summary alone.
    if (compared.Judged)
        summary = ComparisonConclusion(compared) + "\n" + summary + "\n" + ComparisonToleranceText(compared);
    lblSummary->setText(FromLocal(summary));

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(mnuMain);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(files);
    layout->addWidget(grdCompare, 1);
    layout->addWidget(lblSummary);

    connect(grdCompare, &TStringGrid::MouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
                RunHandler([&] { grdCompareMouseDown(button, x, y); });
            });
    connect(mnuExportCSV, &QAction::triggered, this, [this] { RunHandler([this] { ExportCSV(); }); });
    connect(mnuPrint, &QAction::triggered, this, [this] { RunHandler([this] { Print(); }); });
    connect(mnuSavePDF, &QAction::triggered, this, [this] { RunHandler([this] { SavePDF(); }); });
    // Close accepts the dialog directly, without going through RunHandler.
    connect(mnuClose, &QAction::triggered, this, &QDialog::accept);

    // Marks the title of the column the model starts sorted by.
    grdCompare->SetSortMark(SortColumn(), SortAscending());
}

void TfrmCompare::SortBy(int column, bool ascending)
{
    // The check here as well as in the model keeps the grid's sort mark from moving onto a column
    // that does not sort.
    if (!ComparisonColumnSorts(column))
        return;
    FModel->sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    grdCompare->SetSortMark(column, ascending);
}

void TfrmCompare::grdCompareMouseDown(Qt::MouseButton button, int x, int y)
{
    int col = -1;
    int row = -1;
    grdCompare->MouseToCell(x, y, col, row);
    // Only row 0, the title row, sorts; a click on a data row or outside any cell (row -1) does
    // nothing. For example, a right click on the title of column 3 calls SortBy(3, true).
    if (row != 0)
        return;
    SortBy(col, button == Qt::RightButton);
}

std::string TfrmCompare::OutputFolder() const
{
    // Exports and printed files are proposed in survey A's folder.
    return FolderOf(Comparison().A.FileName);
}

void TfrmCompare::ExportCSV()
{
    // The proposed name comes from A's record file. If the dialog is cancelled, nothing is
    // written.
    std::string fileName = NameAfterRecordFile(Comparison().A.FileName, "-compare.csv");
    if (!ExecuteSaveDialog(dlgSave, CsvExtension, OutputFolder(), fileName, {ofOverwritePrompt},
                           "Select Target Comparison CSV Filename", CsvFilter))
        return;
    // Rows() is the model's current order, so the CSV matches the grid.
    WriteComparisonCsv(fileName, Comparison(), Rows(), FTimeFormat, LocaleFormatSettings());
}

TPrintTable TfrmCompare::PrintTable() const
{
    std::vector<int> widths;
    // The printed table takes the grid's current column widths.
    for (int c = 0; c < grdCompare->ColCount(); ++c)
        widths.push_back(grdCompare->ColWidth(c));
    return ComparisonPrintTable(Rows(), widths);
}

TPrintJob TfrmCompare::PrintJob() const
{
    // Now() stamps the job with the time it is printed.
    return ComparisonPrintJob(Comparison(), FTimeFormat, LocaleFormatSettings(), Now());
}

void TfrmCompare::Print()
{
    QPrinter& printer = ApplicationPrinter();
    // The printer is shared across the application, so a job that is still active refuses a second
    // one.
    if (printer.printerState() == QPrinter::Active) {
        QMessageBox::warning(this, ApplicationTitle(), QStringLiteral("Printer Is Already Printing"),
                             QMessageBox::Ok);
        return;
    }
    // Landscape is set before the dialog opens and forced again after it at 765, where a printer
    // that refuses it counts as not responding.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Comparison"));
    // When the printer already writes PDF, the dialog proposes a file in A's folder named after A.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFileName(FromLocal(
            JoinPath(OutputFolder(), NameAfterRecordFile(Comparison().A.FileName, "-compare.pdf"))));
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName("dlgPrint");
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!printer.isValid() || !printer.setPageOrientation(QPageLayout::Landscape)) {
        QMessageBox::critical(this, ApplicationTitle(), QStringLiteral("Printer Not Responding"),
                              QMessageBox::Ok);
        return;
    }
    // A print-to-file target is checked against both surveys' record files before anything is
    // drawn.
    const std::string target = PrinterOutputFile(printer);
    RefuseRecordFileTarget(target, Comparison().A.FileName);
    RefuseRecordFileTarget(target, Comparison().B.FileName);
    TPrinterSurface surface(printer);
    TPrintJob job = PrintJob();
    // A file gets its pages in reading order; other output gets the last page first.
    job.Order = surface.WritesFile() ? TPageOrder::ReadingOrder : TPageOrder::LastPageFirst;
    PrintReport(surface, PrintTable(), job);
    surface.Finish();
}

void TfrmCompare::SavePDF()
{
    std::string fileName = NameAfterRecordFile(Comparison().A.FileName, "-compare.pdf");
    if (!ExecuteSaveDialog(dlgSave, PdfExtension, OutputFolder(), fileName, {ofOverwritePrompt},
                           "Save Comparison as PDF", PdfFileFilter))
        return;
    RefuseRecordFileTarget(fileName, Comparison().A.FileName);
    RefuseRecordFileTarget(fileName, Comparison().B.FileName);
    // A separate QPrinter leaves the application printer untouched; only its page size is copied.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(ApplicationPrinter().pageLayout().pageSize());
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setCreator(QString::fromLatin1(ProductShortName));
    printer.setDocName(QStringLiteral("Comparison"));
    TPrinterSurface surface(printer, fileName);
    TPrintJob job = PrintJob();
    // A PDF always gets its pages in reading order.
    job.Order = TPageOrder::ReadingOrder;
    PrintReport(surface, PrintTable(), job);
    surface.Finish();
}
