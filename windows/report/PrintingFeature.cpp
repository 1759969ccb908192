// Printing of the report window: File, Print and File, Print Preview.
// Both draw through PrintReport, so the preview shows what prints.

#include "windows/report/PrintingFeature.h"

#include "analysis/ReportTable.h"

#include "analysis/SensorSummaries.h"
#include "outputs/PrinterSurface.h"
#include "outputs/Exports.h"
#include "windows/PrnProg.h"
#include "outputs/ReportPrint.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"
#include "support/ui/LocalText.h"
#include "support/ui/Application.h"
#include "support/ui/ApplicationPrinter.h"
#include "support/ui/StringGrid.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

#include <algorithm>

namespace {

// The print progress window while a report prints.
class TProgressWindow : public TPrintProgress {
public:
    explicit TProgressWindow(TfrmPrintProgress& window) : FWindow(window) {}

    void CopyStarting(int, int) override
    {
        // Shown afresh for every copy, which clears an abort request left
        // from the copy before.
        FWindow.hide();
        FWindow.show();
        FWindow.raise();
        FWindow.activateWindow();
    }

    void PageStarting(int copy, int copies, int page, int totalPages, int rowsThrough,
                      int rowCount) override
    {
        using P = TfrmPrintProgress;
        P::SetPanelText(FWindow.Panel5, QStringLiteral("   Printing Data Summary"));
        P::SetPanelText(FWindow.Panel3, QStringLiteral("   Page :- %1").arg(page));
        P::SetPanelText(FWindow.Panel4, QStringLiteral("   Total Pages :- %1").arg(totalPages));
        P::SetPanelText(FWindow.Panel6, QStringLiteral("   Line :- %1").arg(rowsThrough));
        P::SetPanelText(FWindow.Panel7, QStringLiteral("   Total Lines :- %1").arg(rowCount));
        P::SetPanelText(FWindow.Panel2, QStringLiteral("   Copy %1   of  %2").arg(copy).arg(copies));
        FWindow.setWindowTitle(QStringLiteral("Printing"));
        FWindow.show();
        FWindow.repaint();
    }

    bool AbortRequested() override
    {
        // A click on Abort while the page was drawn counts for this page.
        QCoreApplication::processEvents();
        return FWindow.AbortRequested;
    }

    void PageDone(int) override
    {
        // Pages leave for the spooler; the windows stay alive meanwhile.
        QCoreApplication::processEvents();
    }

    void CopyFinished() override { FWindow.close(); }

private:
    TfrmPrintProgress& FWindow;
};

// Undoes the changes a print makes to the program's state, whatever way
// it ends.
struct TPrintScope {
    bool& Printing;
    QPrinter& Printer;
    int Copies;
    QMetaObject::Connection FocusBack;
    ~TPrintScope()
    {
        // A printer error ends the printing wherever it happened.
        if (frmPrintProgress != nullptr && frmPrintProgress->isVisible())
            frmPrintProgress->close();
        QObject::disconnect(FocusBack);
        Printer.setCopyCount(Copies);
        Printing = false;
    }
};

bool Busy(bool printing, QPrinter& printer)
{
    return printing || printer.printerState() == QPrinter::Active;
}

void WarnAlreadyPrinting(QWidget* owner)
{
    QMessageBox::warning(owner, ApplicationTitle(), QStringLiteral("Printer Is Already Printing"),
                         QMessageBox::Ok);
}

// Lays the table out on printer, for the page count; raises
// EPrintLayoutError when it does not fit.
TPrintLayout LayoutOn(TPrinterSurface& surface, const TPrintTable& table)
{
    surface.SetFont(RegularPrintFont());
    return ComputePrintLayout(surface.PageWidth(), surface.PageHeight(), surface.TextHeight("A"),
                              table.ColumnWidths, static_cast<int>(table.Rows.size()));
}

} // namespace

TReportPrinting::~TReportPrinting()
{
    // The progress window is lent to the report window while printing only.
    if (frmPrintProgress != nullptr && frmPrintProgress->parent() == FHost.Window())
        frmPrintProgress->setParent(nullptr, frmPrintProgress->windowFlags());
}

bool TReportPrinting::Run(TReportCommand command)
{
    if (command == TReportCommand::Print)
        Print();
    else if (command == TReportCommand::PrintPreview)
        PrintPreview();
    else
        return false;
    return true;
}

TPrintTable TReportPrinting::PrintTable() const
{
    // The rows of the loaded summaries in the grid's order, never the
    // grid's cells, which a reload empties; the columns as wide as on
    // screen, whatever part of the grid is scrolled into view.
    TGridColumnDefinitions columns = BuildColumnDefinitions();
    for (std::size_t col = 0; col < columns.size(); ++col)
        columns[col].Width = FHost.ColumnWidth(static_cast<int>(col));
    return ReportPrintTable(columns, FHost.ReportRows());
}

TPrintJob TReportPrinting::PrintJobFor(QPrinter& printer) const
{
    const TFormatSettings settings = LocaleFormatSettings();
    TPrintJob job;
    job.TitleLine = PrintTitleLine(FHost.RecordFile(), FHost.TimeFormat(), settings);
    job.TimeStamp = PrintTimeStamp(FHost.TimeNow(), settings);
    job.Copies = printer.copyCount();
    if (printer.printRange() == QPrinter::PageRange) {
        job.FromPage = printer.fromPage();
        job.ToPage = printer.toPage();
    }
    return job;
}

void TReportPrinting::Print()
{
    QWidget* window = FHost.Window();
    QPrinter& printer = ApplicationPrinter();
    if (Busy(FPrinting, printer)) {
        // Asked before the dialog: it would change the settings of the
        // printer that is still printing.
        WarnAlreadyPrinting(window);
        return;
    }
    if (dlgPrint == nullptr) {
        dlgPrint = new QPrintDialog(&printer, window);
        dlgPrint->setObjectName("dlgPrint");
    }
    // The PDF is named after the record file, and a file target proposes
    // that name beside it.
    printer.setDocName(FromLocal(NameOf(FHost.RecordFile())));
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFileName(
            FromLocal(JoinPath(FolderOf(FHost.RecordFile()), NameAfterRecordFile(FHost.RecordFile(), ".pdf"))));
    // The range offered is that of this report, never one left from an
    // earlier, longer one.
    // A page without room for the table is told once the user has chosen
    // the printer and paper, which may give the room.
    try {
        printer.setPageOrientation(QPageLayout::Portrait);
        TPrinterSurface measure(printer, std::string());
        const int pages = LayoutOn(measure, PrintTable()).TotalPages;
        dlgPrint->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                             | QAbstractPrintDialog::PrintShowPageSize);
        dlgPrint->setMinMax(1, pages);
        dlgPrint->setFromTo(1, pages);
    } catch (const EPrintLayoutError&) {
        dlgPrint->setOptions(QAbstractPrintDialog::PrintToFile
                             | QAbstractPrintDialog::PrintShowPageSize);
    }
    if (dlgPrint->exec() != QDialog::Accepted)
        return;
    if (Busy(FPrinting, printer)) {
        WarnAlreadyPrinting(window);
        return;
    }
    if (!printer.isValid() || !printer.setPageOrientation(QPageLayout::Portrait)) {
        QMessageBox::critical(window, ApplicationTitle(), QStringLiteral("Printer Not Responding"),
                              QMessageBox::Ok);
        return;
    }

    // A report printed over its own record file would destroy it.
    RefuseRecordFileTarget(PrinterOutputFile(printer), FHost.RecordFile());

    // A copy of the rows: the report reloads when the progress window
    // hands the focus back between copies, and a later copy must still
    // print the whole table.
    const TPrintTable table = PrintTable();
    TPrinterSurface surface(printer);
    const TPrintLayout layout = LayoutOn(surface, table);
    TPrintJob job = PrintJobFor(printer);
    // A printer stacks its pages face up: the last page goes first. A file
    // is read from page 1, unless the user asked for the reverse order.
    job.Order = surface.WritesFile() && printer.pageOrder() == QPrinter::FirstPageFirst
                    ? TPageOrder::ReadingOrder
                    : TPageOrder::LastPageFirst;

    // What the dialog offers next time: a page range of this report.
    dlgPrint->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                         | QAbstractPrintDialog::PrintShowPageSize);
    dlgPrint->setMinMax(1, layout.TotalPages);
    dlgPrint->setFromTo(1, layout.TotalPages);

    FPrinting = true;
    // Each copy is a job of its own: the driver must not multiply them.
    TPrintScope scope{FPrinting, printer, printer.copyCount(), {}};
    printer.setCopyCount(1);
    EnsurePrintProgress();
    // Lent to this window while it prints, so that it stays usable while
    // this modal window is open, as a window of its own.
    if (frmPrintProgress->parent() != window)
        frmPrintProgress->setParent(window, frmPrintProgress->windowFlags());
    scope.FocusBack = QObject::connect(frmPrintProgress, &TfrmPrintProgress::Closed, window, [this] {
        if (FHost.Window()->isVisible())
            FHost.TakeFocusBack();
    });
    TProgressWindow progress(*frmPrintProgress);
    PrintReport(surface, table, job, &progress);
    surface.Finish();
}

void TReportPrinting::PrintPreview()
{
    QWidget* window = FHost.Window();
    QPrinter& printer = ApplicationPrinter();
    if (Busy(FPrinting, printer)) {
        WarnAlreadyPrinting(window);
        return;
    }
    printer.setPageOrientation(QPageLayout::Portrait);
    const TPrintTable table = PrintTable();
    {
        TPrinterSurface surface(printer);
        LayoutOn(surface, table);
    }
    const TPrintJob job = PrintJobFor(printer);

    QPrintPreviewDialog preview(&printer, window);
    preview.setObjectName("dlgPrintPreview");
    preview.setWindowTitle(QStringLiteral("Print Preview"));
    // Tall enough to show a whole page readably.
    if (const QScreen* screen = window->screen()) {
        const QRect room = screen->availableGeometry();
        preview.resize(std::min(900, room.width()), std::min(1000, room.height()));
    }
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, window, [&](QPrinter* target) {
        RunHandler([&] {
            TPrinterSurface surface(*target);
            TPrintJob pageJob = job;
            // The preview's own pages, and a file, read from page 1; a
            // printer reached from the preview's print button gets the
            // last page first and the driver makes the copies.
            const bool previewing = target->paintEngine() != nullptr
                                    && target->paintEngine()->type() == QPaintEngine::Picture;
            pageJob.Order = previewing || surface.WritesFile() ? TPageOrder::ReadingOrder
                                                               : TPageOrder::LastPageFirst;
            pageJob.Copies = 1;
            pageJob.FromPage = 0;
            pageJob.ToPage = 0;
            PrintReport(surface, table, pageJob);
            surface.Finish();
        });
    });
    preview.exec();
}
