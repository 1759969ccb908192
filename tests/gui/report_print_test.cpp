// Printing the coverage report from its window: through the print dialog
// to a PDF file, copies, the progress window and its Abort button, the
// reload when the focus comes back, a printer already busy, a page too
// small for the table, the grid scrolled sideways, and the print preview.

#include "analysis/SensorSummaries.h"
#include "windows/report/TmAnalysis.h"
#include "windows/report/PrintingFeature.h"
#include "windows/TmGaps.h"
#include "app/Windows.h"
#include "windows/PrnProg.h"
#include "outputs/ReportPrint.h"
#include "windows/TmGraph.h"
#include "support/ui/Application.h"
#include "support/ui/ApplicationPrinter.h"
#include "support/ui/StringGrid.h"
#include "testing/PdfText.h"
#include "testing/RecordingPrintSurface.h"
#include "testing/FileSizeLimit.h"
#include "testing/ReportWindowOpen.h"
#include "testing/ReportWindowFixture.h"
#include "testing/WindowTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// sensors sensors, three transmissions each, IDs 1 to sensors.
std::vector<std::string> Survey(int sensors)
{
    std::vector<std::string> lines;
    for (int round = 0; round < 3; ++round) {
        for (int id = 1; id <= sensors; ++id) {
            const int time = 3600 + round * 700 + id;
            lines.push_back(std::to_string(id) + "," + std::to_string(time) + ","
                            + std::to_string(40 + (id * 7 + round) % 150)
                            + ",False,False,0,,0102030405FF");
        }
    }
    return lines;
}

QStringList IdColumn()
{
    QStringList texts;
    for (int row = 1; row < dlgAnalysis->grdReport->RowCount(); ++row)
        texts << QString::fromStdString(dlgAnalysis->grdReport->Cell(0, row));
    return texts;
}

// The text of a PDF file page by page; empty when pdftotext is missing.
QStringList PdfPages(const QString& path)
{
    QStringList pages;
    for (const std::string& page : testsupport::PdfPages(Local(path)))
        pages << QString::fromStdString(page);
    return pages;
}

// "Page  p  of  n" as pdftotext gives it back: it reads a run of blanks as
// one.
QRegularExpression Footer(int page, int pages)
{
    return QRegularExpression(QStringLiteral("Page\\s+%1\\s+of\\s+%2\\b").arg(page).arg(pages));
}

QString PanelText(const char* name)
{
    return frmPrintProgress->findChild<QLabel*>(name)->text();
}

} // namespace

class ReportPrintTest : public QObject {
    Q_OBJECT

private:
    TReportWindowFixture F;

    QString Path(const QString& name) const { return F.Path(name); }

    void Open(const QString& recordFile) { OpenReportWindow(recordFile, Local(Path("tm.ini"))); }

    // Prints through the print dialog, confirmed as it comes, into pdf.
    void PrintTo(const QString& pdf, int copies = 1)
    {
        QPrinter& printer = ApplicationPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setCopyCount(copies);
        printer.setPrintRange(QPrinter::AllPages);
        bool confirmed = false;
        WhenModal<QPrintDialog>([&](QPrintDialog* dialog) {
            confirmed = true;
            // Typed into the dialog's file field, which keeps what was typed
            // the time before.
            if (auto* name = dialog->findChild<QLineEdit*>("filename"))
                name->setText(pdf);
            dialog->accept();
        });
        dlgAnalysis->mnuPrint->trigger();
        QVERIFY(confirmed);
    }

private slots:
    void init()
    {
        F.Init();
        WriteLines(Path("survey.crf"), Survey(120));
        ApplicationPrinter().setPageSize(QPageSize(QPageSize::A4));
    }

    void cleanup()
    {
        F.Cleanup();
    }

    void progressWindowAsDesigned()
    {
        QCOMPARE(frmPrintProgress->windowTitle(), QStringLiteral("-"));
        QCOMPARE(frmPrintProgress->size(), QSize(318, 174));
        QVERIFY(frmPrintProgress->isWindow());
        const std::vector<std::pair<const char*, QRect>> panels = {
            {"Panel5", {10, 4, 291, 27}},  {"Panel2", {10, 35, 291, 25}},
            {"Panel3", {11, 64, 135, 25}}, {"Panel4", {165, 64, 135, 25}},
            {"Panel6", {11, 95, 135, 25}}, {"Panel7", {165, 95, 135, 25}}};
        for (const auto& [name, place] : panels)
            QCOMPARE(frmPrintProgress->findChild<QLabel*>(name)->geometry(), place);
        QCOMPARE(PanelText("Panel3"), QStringLiteral("   Page :-"));
        QCOMPARE(frmPrintProgress->btnAbort->geometry(), QRect(123, 131, 69, 27));

        // Shown: the request is cleared; Abort sets it.
        frmPrintProgress->AbortRequested = true;
        frmPrintProgress->show();
        QVERIFY(!frmPrintProgress->AbortRequested);
        QTest::mouseClick(frmPrintProgress->btnAbort, Qt::LeftButton);
        QVERIFY(frmPrintProgress->AbortRequested);

        // A count of a million lines stays whole in its panel.
        QLabel* lines = frmPrintProgress->Panel7;
        TfrmPrintProgress::SetPanelText(lines, QStringLiteral("   Total Lines :- 1000001"));
        QVERIFY(QFontMetrics(lines->font()).horizontalAdvance(lines->text())
                <= lines->contentsRect().width());
        TfrmPrintProgress::SetPanelText(lines, QStringLiteral("   Total Lines :- 5"));
        QCOMPARE(lines->font().pixelSize(), frmPrintProgress->font().pixelSize());
        frmPrintProgress->hide();
    }

    void printsEveryPageToAPdfInReadingOrder()
    {
        Open(Path("survey.crf"));
        const QString pdf = Path("report.pdf");
        PrintTo(pdf);
        QVERIFY(QFile::exists(pdf));
        QVERIFY(!frmPrintProgress->isVisible());
        QCOMPARE(frmPrintProgress->windowTitle(), QStringLiteral("Printing"));
        QCOMPARE(PanelText("Panel2"), QStringLiteral("   Copy 1   of  1"));
        QCOMPARE(PanelText("Panel5"), QStringLiteral("   Printing Data Summary"));
        QCOMPARE(PanelText("Panel7"), QStringLiteral("   Total Lines :- 121"));
        // Reading order: page 3 was the last one drawn, with all 121 rows.
        QCOMPARE(PanelText("Panel3"), QStringLiteral("   Page :- 3"));
        QCOMPARE(PanelText("Panel4"), QStringLiteral("   Total Pages :- 3"));
        QCOMPARE(PanelText("Panel6"), QStringLiteral("   Line :- 121"));

        const QStringList pages = PdfPages(pdf);
        if (pages.isEmpty())
            QSKIP("pdftotext is not installed");
        QCOMPARE(pages.size(), 3);
        for (int page = 0; page < 3; ++page) {
            QVERIFY(pages[page].contains(Path("survey.crf")));
            QVERIFY(pages[page].contains(Footer(page + 1, 3)));
            QVERIFY(pages[page].contains("Serial Number"));
        }
        QVERIFY(pages[0].contains("01:00:01 18/Feb/82 to 01:25:20 18/Feb/82"));
    }

    void copiesFollowOneAnotherInTheFile()
    {
        Open(Path("survey.crf"));
        const QString pdf = Path("copies.pdf");
        PrintTo(pdf, 2);
        QCOMPARE(PanelText("Panel2"), QStringLiteral("   Copy 2   of  2"));
        // The printer's own copy count is back as the user set it.
        QCOMPARE(ApplicationPrinter().copyCount(), 2);
        const QStringList pages = PdfPages(pdf);
        if (pages.isEmpty())
            QSKIP("pdftotext is not installed");
        QCOMPARE(pages.size(), 6);
        // The second copy holds every row, though the report reloaded when
        // the progress window closed after the first.
        QVERIFY(pages[3].contains(Footer(1, 3)));
        QVERIFY(pages[5].contains(Footer(3, 3)));
        QVERIFY(pages[5].contains(QRegularExpression("\\n\\s*120\\s")));
    }

    void reverseOrderAskedForAFile()
    {
        Open(Path("survey.crf"));
        ApplicationPrinter().setPageOrder(QPrinter::LastPageFirst);
        PrintTo(Path("reversed.pdf"));
        ApplicationPrinter().setPageOrder(QPrinter::FirstPageFirst);
        const QStringList pages = PdfPages(Path("reversed.pdf"));
        if (pages.isEmpty())
            QSKIP("pdftotext is not installed");
        QCOMPARE(pages.size(), 3);
        QVERIFY(pages[0].contains(Footer(3, 3)));
        QVERIFY(pages[2].contains(Footer(1, 3)));
    }

    void focusComesBackAndTheReportReloads()
    {
        Open(Path("survey.crf"));
        // Sorted by Id descending by the user before printing.
        const QRect title = dlgAnalysis->grdReport->CellRect(0, 0);
        QTest::mouseClick(dlgAnalysis->grdReport->viewport(), Qt::LeftButton, Qt::NoModifier,
                          title.center());
        QCOMPARE(IdColumn().first(), QStringLiteral("120"));
        PrintTo(Path("sorted.pdf"));
        const QStringList pages = PdfPages(Path("sorted.pdf"));
        if (!pages.isEmpty()) {
            // Printed as the grid was sorted.
            QVERIFY(pages[0].indexOf(QRegularExpression("\\n\\s*120\\s"))
                    < pages[0].indexOf(QRegularExpression("\\n\\s*119\\s")));
        }
        QTRY_VERIFY(dlgAnalysis->isActiveWindow());
        QTRY_COMPARE(IdColumn().first(), QStringLiteral("1"));
        QCOMPARE(IdColumn().size(), 120);
    }

    void abortCancelsTheJob()
    {
        Open(Path("survey.crf"));
        const QString pdf = Path("aborted.pdf");
        // Abort is clicked as soon as the progress window is up.
        auto* clicker = new QTimer(this);
        clicker->setInterval(0);
        connect(clicker, &QTimer::timeout, this, [clicker] {
            if (frmPrintProgress->isVisible()) {
                QTest::mouseClick(frmPrintProgress->btnAbort, Qt::LeftButton);
                clicker->stop();
            }
        });
        clicker->start();
        PrintTo(pdf, 2);
        clicker->deleteLater();
        QVERIFY(!frmPrintProgress->isVisible());
        // Nothing of a cut-short file stays; no second copy started.
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(PanelText("Panel2"), QStringLiteral("   Copy 1   of  2"));
        QCOMPARE(ApplicationPrinter().printerState() == QPrinter::Active, false);

        // The next print starts with the request cleared.
        PrintTo(pdf, 1);
        QVERIFY(QFile::exists(pdf));
    }

    void aPrintDuringAPrintIsRefused()
    {
        Open(Path("survey.crf"));
        QString warning;
        // File, Print again while the first print hands its pages over.
        auto* again = new QTimer(this);
        again->setInterval(0);
        connect(again, &QTimer::timeout, this, [&, again] {
            if (!frmPrintProgress->isVisible())
                return;
            again->stop();
            WhenModal<QMessageBox>([&](QMessageBox* box) {
                warning = box->text();
                box->accept();
            });
            dlgAnalysis->mnuPrint->trigger();
        });
        again->start();
        PrintTo(Path("first.pdf"));
        again->deleteLater();
        QCOMPARE(warning, QStringLiteral("Printer Is Already Printing"));
        QVERIFY(QFile::exists(Path("first.pdf")));
    }

    void anUnwritableFileIsReported()
    {
        Open(Path("survey.crf"));
        PrintTo(Path("no-such-folder/report.pdf"));
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QVERIFY2(ErrorReportBox()->text().contains("no-such-folder/report.pdf"),
                 qPrintable(ErrorReportBox()->text()));
        ErrorReportBox()->button(QMessageBox::Ok)->click();
        QVERIFY(!frmPrintProgress->isVisible());
        QVERIFY(ApplicationPrinter().printerState() != QPrinter::Active);
        // The next print works.
        PrintTo(Path("report.pdf"));
        QVERIFY(QFile::exists(Path("report.pdf")));
    }

    void aPdfThatCannotBeWrittenWholeKeepsTheOldOne()
    {
        Open(Path("survey.crf"));
        const QString pdf = Path("report.pdf");
        {
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an earlier report");
        }
        // A file system that takes the first 2000 bytes of a file only: the
        // write fails part-way with EFBIG, as on a full disk.
        std::optional<TFileSizeLimit> limit(std::in_place, 2000);
        QVERIFY(limit->IsSet());
        PrintTo(pdf);
        limit.reset();

        QTRY_VERIFY(ErrorReportBox() != nullptr);
        const QString text = ErrorReportBox()->text();
        QVERIFY2(text.contains(pdf) && text.contains("File too large"), qPrintable(text));
        ErrorReportBox()->button(QMessageBox::Ok)->click();
        QFile kept(pdf);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("an earlier report"));
        QCOMPARE(QDir(F.Folder()).entryList(QDir::Files | QDir::Hidden).size(), 3);
        QVERIFY(ApplicationPrinter().printerState() != QPrinter::Active);
    }

    void theRecordFileIsNeverPrintedOver()
    {
        Open(Path("survey.crf"));
        QFile record(Path("survey.crf"));
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QByteArray before = record.readAll();
        record.close();
        PrintTo(Path("survey.crf"));
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QVERIFY2(ErrorReportBox()->text().contains("it is the record file"),
                 qPrintable(ErrorReportBox()->text()));
        ErrorReportBox()->button(QMessageBox::Ok)->click();
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(record.readAll(), before);
    }

    void theDialogOffersThisReportsPagesAndNamesThePdf()
    {
        // A long report printed first; then a short one.
        Open(Path("survey.crf"));
        PrintTo(Path("long.pdf"));
        QVERIFY(QFile::exists(Path("long.pdf")));
        dlgAnalysis->close();
        WriteLines(Path("short.crf"), Survey(3));
        Open(Path("short.crf"));

        QPrinter& printer = ApplicationPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        int maxPage = -1;
        QString proposed;
        WhenModal<QPrintDialog>([&](QPrintDialog* dialog) {
            maxPage = dialog->maxPage();
            proposed = dialog->printer()->outputFileName();
            dialog->reject();
        });
        dlgAnalysis->mnuPrint->trigger();
        QCOMPARE(maxPage, 1);
        QCOMPARE(proposed, Path("short.pdf"));
        QCOMPARE(printer.docName(), QStringLiteral("short.crf"));

        // The PDF's title is the record file's name.
        PrintTo(Path("short.pdf"));
        QFile pdf(Path("short.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY2(bytes.contains("/Title") && (bytes.contains("short.crf")
                                              || bytes.contains(QByteArray("s\000h\000o\000r\000t"))
                                              || bytes.contains(QByteArray::fromHex("00730068006f00720074"))),
                 bytes.left(2000).constData());
    }

    void aFailedChartPrintLeavesThePrinterFree()
    {
        // No printer installed: a PDF printer without a file.
        QPrinter& printer = ApplicationPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString());
        {
            TfrmTmGraph graph;
            graph.show();
            graph.btnPrint->click();
            QTRY_VERIFY(ErrorReportBox() != nullptr);
            ErrorReportBox()->button(QMessageBox::Ok)->click();
        }
        QVERIFY(printer.printerState() != QPrinter::Active);

        Open(Path("survey.crf"));
        QString warning;
        WhenModal<QMessageBox>(
            [&](QMessageBox* box) {
                warning = box->text();
                box->accept();
            },
            3000, [](QMessageBox* box) { return box->text() == "Printer Is Already Printing"; });
        PrintTo(Path("report.pdf"));
        QCOMPARE(warning, QString());
        QVERIFY(QFile::exists(Path("report.pdf")));
    }

    void aPageWithoutRoomForARowPrintsNothing()
    {
        Open(Path("survey.crf"));
        // Margins that leave a strip of about 20 mm: no room for the lines
        // above and below the table.
        QPrinter& printer = ApplicationPrinter();
        printer.setPageSize(QPageSize(QPageSize::Letter));
        QVERIFY(printer.setPageMargins(QMarginsF(10, 130, 10, 130), QPageLayout::Millimeter));
        const QString pdf = Path("tiny.pdf");
        PrintTo(pdf);
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QVERIFY2(ErrorReportBox()->text().contains("no room"), qPrintable(ErrorReportBox()->text()));
        ErrorReportBox()->button(QMessageBox::Ok)->click();
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!frmPrintProgress->isVisible());

        // The preview says the same and opens no empty preview.
        // Outlives this test: the watch goes on for a while after it.
        auto previewed = std::make_shared<bool>(false);
        WhenModal<QPrintPreviewDialog>([previewed](QPrintPreviewDialog* preview) {
            *previewed = true;
            preview->reject();
        }, 500);
        dlgAnalysis->mnuPrintPreview->trigger();
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QVERIFY(ErrorReportBox()->text().contains("no room"));
        QTest::qWait(600);
        QVERIFY(!*previewed);
        printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    }

    void scrolledGridPrintsTheSameColumns()
    {
        Open(Path("survey.crf"));
        const TPrintTable before = dlgAnalysis->Feature<TReportPrinting>()->PrintTable();
        // A narrow window with the grid scrolled to its last columns.
        dlgAnalysis->resize(300, 400);
        dlgAnalysis->grdReport->SetLeftCol(7);
        QTRY_VERIFY(dlgAnalysis->grdReport->LeftCol() > 1);
        QVERIFY(dlgAnalysis->grdReport->CellRect(1, 0).right() < 0);
        const TPrintTable after = dlgAnalysis->Feature<TReportPrinting>()->PrintTable();
        QCOMPARE(after.ColumnWidths, before.ColumnWidths);
        QVERIFY(after.Rows == before.Rows);
        QCOMPARE(before.Rows.size(), std::size_t(121));
        // A grid emptied for a reload still prints the loaded rows.
        dlgAnalysis->grdReport->SetRowCount(1);
        QVERIFY(dlgAnalysis->Feature<TReportPrinting>()->PrintTable().Rows == before.Rows);

        // Characters 30 pixels wide: every title fits its column, so the
        // columns keep the edges of the grid's widths (at 40 the widest
        // titles would widen their columns).
        TRecordingPrintSurface surface(4800, 6800, 92, 30);
        TPrintJob job;
        job.Order = TPageOrder::ReadingOrder;
        PrintReport(surface, after, job);
        // Pages() gives a new list: keep it while a call in it is looked at.
        const auto pages = surface.Pages();
        const TDrawCall& first = pages.at(0).at(2);  // after the title line and stamp
        QCOMPARE(first.What, TDrawCall::Box);
        QCOMPARE(QRect(QPoint(first.X, first.Y), QPoint(first.Right, first.Bottom)),
                 QRect(QPoint(240, 1148), QPoint(480, 1249)));
    }

    void previewDrawsThePagesOfThePrint()
    {
        Open(Path("survey.crf"));
        ApplicationPrinter().setOutputFileName(QString());
        int pages = -1;
        WhenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
            auto* widget = preview->findChild<QPrintPreviewWidget*>();
            QTRY_VERIFY(widget != nullptr && widget->pageCount() > 0);
            pages = widget->pageCount();
            preview->reject();
        });
        dlgAnalysis->mnuPrintPreview->trigger();
        QCOMPARE(pages, 3);
        // Nothing was printed, and the report did not reload.
        QVERIFY(!frmPrintProgress->isVisible());
    }
};

QTEST_MAIN(ReportPrintTest)
#include "report_print_test.moc"
