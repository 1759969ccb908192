// The distribution chart window: its layout, the report window's popup
// commands filling it, the chart painted into a rectangle, an empty
// distribution, and printing on the application's printer.

#include "analysis/SensorSummaries.h"
#include "windows/report/TmAnalysis.h"
#include "app/Windows.h"
#include "outputs/ChartLayer.h"
#include "windows/TmGraph.h"
#include "support/ui/Application.h"
#include "support/ui/ApplicationPrinter.h"
#include "support/ui/StringGrid.h"
#include "testing/ReportWindowOpen.h"
#include "testing/ReportWindowFixture.h"
#include "testing/WindowTestSupport.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace testsupport;

namespace {

// Twenty values, one per chart bin, zero except the given points; Values({{0, 75.0}}) gives 75 at
// bin 0 and nineteen zeros, the form the chart's Values() is compared with.
QList<double> Values(std::initializer_list<std::pair<int, double>> points)
{
    QList<double> values(20, 0.0);
    for (const auto& [point, value] : points)
        values[point] = value;
    return values;
}

// Four transmissions with the histograms left at the record's defaults; the cases fill in the bins
// they need.
TSensorSummaryRecord Summary(std::int32_t id)
{
    TSensorSummaryRecord summary;
    summary.SensorID = id;
    summary.Transmissions = 4;
    return summary;
}

// The bars of a painted chart: pixels of a strong blue, which nothing else
// in the chart has.
bool IsBar(QRgb pixel)
{
    // The thresholds demand a high blue channel with low red and green, so white and grey pixels,
    // whose three channels are alike, never match.
    return qBlue(pixel) > 150 && qRed(pixel) < 90 && qGreen(pixel) < 140;
}

// Height in pixels of the bar at each x (0 where there is none), and how
// many bar pixels lie outside area.
std::vector<int> BarHeights(const QImage& image, const QRect& area, int& outside)
{
    // A column's height is the count of its bar pixels, whether or not they touch, which for a
    // solid bar is its height; each bar pixel outside area adds one to outside.
    std::vector<int> heights(static_cast<std::size_t>(image.width()), 0);
    outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!IsBar(image.pixel(x, y)))
                continue;
            ++heights[static_cast<std::size_t>(x)];
            if (!area.contains(x, y))
                ++outside;
        }
    }
    return heights;
}

// The runs of x with bars, each as its tallest height, left to right.
std::vector<int> BarRuns(const std::vector<int>& heights)
{
    // A run starts at the first bar column after a column without bar and keeps the tallest column
    // seen; heights {0, 5, 7, 0, 3} give runs {7, 3}.
    std::vector<int> runs;
    bool inRun = false;
    for (const int h : heights) {
        if (h > 0 && !inRun)
            runs.push_back(0);
        if (h > 0)
            runs.back() = std::max(runs.back(), h);
        inRun = h > 0;
    }
    return runs;
}

// pdftotext writes the page text to standard output ("-"), -layout keeping its arrangement; if it
// does not start or finish within 30 s the result is empty, so a text check then fails instead of
// hanging.
QString PdfText(const QString& pdf)
{
    QProcess process;
    process.start("pdftotext", {"-layout", pdf, "-"});
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

int PdfPages(const QByteArray& pdf)
{
    // Page objects are counted by "/Type /Page" followed by a line end, slash or space, which
    // leaves out the "/Type /Pages" node of the page tree.
    return static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r")
                            + pdf.count("/Type /Page/") + pdf.count("/Type /Page "));
}

} // namespace

class ChartWindowTest : public QObject {
    Q_OBJECT

private:
    // Fixture set up in init and torn down in cleanup for every case; it also supplies the file
    // paths and folder used below.
    TReportWindowFixture F;

    // Runs command, which shows the chart window modally, and check on the
    // window while it is open; then closes it with its Close button.
    void WhileChartShown(const std::function<void()>& command,
                         const std::function<void(TfrmTmGraph*)>& check)
    {
        // WhenModal is armed before command runs, because the command blocks in the window's modal
        // loop until the check has pressed Close; seen proves the window did open.
        bool seen = false;
        WhenModal<TfrmTmGraph>([&](TfrmTmGraph* graph) {
            seen = true;
            check(graph);
            graph->btnClose->click();
        });
        command();
        QVERIFY(seen);
        QVERIFY(!frmTmGraph->isVisible());
    }

private slots:
    void init()
    {
        F.Init();
        // Each case gets a new chart window owned by dlgAnalysis, assigned to the global
        // frmTmGraph that the checks look at.
        frmTmGraph = new TfrmTmGraph(dlgAnalysis);
    }

    void cleanup()
    {
        F.Cleanup();
    }

    void windowAsDesigned()
    {
        QCOMPARE(frmTmGraph->windowTitle(), QStringLiteral("Distribution"));
        QCOMPARE(frmTmGraph->objectName(), QStringLiteral("frmTmGraph"));
        // The chart sits inside the panel with a 1-pixel border: 677 by 441 less 2 each way gives
        // 675 by 439 at (1, 1).
        QCOMPARE(frmTmGraph->pnlChart->geometry(), QRect(0, 0, 677, 441));
        QCOMPARE(frmTmGraph->Chart->parentWidget(), frmTmGraph->pnlChart);
        QCOMPARE(frmTmGraph->Chart->geometry(), QRect(1, 1, 675, 439));
        QCOMPARE(frmTmGraph->btnClose->geometry(), QRect(684, 410, 75, 25));
        QCOMPARE(frmTmGraph->btnClose->text(), QStringLiteral("&Close"));
        QCOMPARE(frmTmGraph->btnPrint->geometry(), QRect(684, 376, 75, 25));
        QCOMPARE(frmTmGraph->btnPrint->text(), QStringLiteral("&Print"));
        QCOMPARE(frmTmGraph->btnClose->nextInFocusChain(), frmTmGraph->btnPrint);
        QCOMPARE(frmTmGraph->DistributionKind, dkRSSI);
        QCOMPARE(frmTmGraph->ChartSensorID, 0);

        // A larger window gives the chart the room; the buttons keep to
        // the bottom right corner.
        frmTmGraph->show();
        // Panel and chart grow by 200 pixels each way, and both buttons move by 200 each way,
        // Close going from (684, 410) to (884, 610).
        frmTmGraph->resize(967, 641);
        QTRY_COMPARE(frmTmGraph->pnlChart->size(), QSize(877, 641));
        QCOMPARE(frmTmGraph->Chart->size(), QSize(875, 639));
        QCOMPARE(frmTmGraph->btnClose->pos(), QPoint(884, 610));
        QCOMPARE(frmTmGraph->btnPrint->pos(), QPoint(884, 576));

        // Esc closes it.
        QTest::keyClick(frmTmGraph, Qt::Key_Escape);
        QTRY_VERIFY(!frmTmGraph->isVisible());
    }

    void popupCommandsChartTheSelectedSensor()
    {
        TSensorSummaryRecord first = Summary(123);
        // Four readings, three in bin 0 and one in bin 1, chart as 75 % and 25 %.
        first.RSSIHistogram[0] = 3;
        first.RSSIHistogram[1] = 1;
        first.IntervalHistogram[7] = 2;
        StoreSensorSummary(123, first);
        TSensorSummaryRecord second = Summary(77);
        second.RSSIHistogram[15] = 9;
        second.IntervalHistogram[2] = 1;
        second.IntervalHistogram[5] = 3;
        StoreSensorSummary(77, second);

        QVERIFY(dlgAnalysis->mnuRSSIDistribution->isEnabled());
        QVERIFY(dlgAnalysis->mnuXIntervalDistribution->isEnabled());

        // SelectedSensorID decides which stored summary the popup commands chart.
        SelectedSensorID = 123;
        WhileChartShown([] { dlgAnalysis->mnuRSSIDistribution->trigger(); }, [](TfrmTmGraph* graph) {
            QCOMPARE(graph->DistributionKind, dkRSSI);
            QCOMPARE(graph->ChartSensorID, 123);
            const TBarChart* chart = graph->Chart;
            QCOMPARE(chart->Title(TBarChart::HeadingTitle), QStringLiteral("RSSI Distribution for ID=123"));
            QCOMPARE(chart->Title(TBarChart::AxisTitle), QStringLiteral("Signal Strength (/10)"));
            QCOMPARE(chart->ValueAxisTitle(), QStringLiteral("Readings (%)"));
            QCOMPARE(chart->Values(), Values({{0, 75.0}, {1, 25.0}}));
            QCOMPARE(chart->PointLabels().size(), 20);
            QCOMPARE(chart->PointLabels().first(), QStringLiteral("0-9"));
            QCOMPARE(chart->PointLabels().last(), QStringLiteral("190+"));
            QVERIFY(!chart->ShowsNoData());
        });

        // The interval chart of another sensor: only its interval counts
        // and its ID; the RSSI counts of the first stay in the window.
        SelectedSensorID = 77;
        WhileChartShown([] { dlgAnalysis->mnuXIntervalDistribution->trigger(); }, [&](TfrmTmGraph* graph) {
            QCOMPARE(graph->DistributionKind, dkTxInterval);
            QCOMPARE(graph->ChartSensorID, 77);
            QCOMPARE(graph->IntervalCounts, second.IntervalHistogram);
            QCOMPARE(graph->RSSICounts, first.RSSIHistogram);
            const TBarChart* chart = graph->Chart;
            QCOMPARE(chart->Title(TBarChart::HeadingTitle),
                     QStringLiteral("Tx interval Distribution for ID=77"));
            QCOMPARE(chart->Title(TBarChart::AxisTitle), QStringLiteral("Intervals of 30 sec"));
            // Interval bins 2 and 5 hold 1 and 3 of 4 intervals, hence 25 % and 75 %.
            QCOMPARE(chart->Values(), Values({{2, 25.0}, {5, 75.0}}));
            QCOMPARE(chart->PointLabels().first(), QStringLiteral("0-29 s"));
            QCOMPARE(chart->PointLabels().last(), QStringLiteral("570-599 s"));
        });
    }

    void rightClickOnARowChartsThatSensorOfTheLoadedFile()
    {
        // Sensor 7: RSSI 12, 25 and 28 at 1000, 1050 and 1100 (intervals of
        // 50 s); sensor 8, heard once, comes first in the file.
        const QString records = F.Path("survey.crf");
        QFile file(records);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // ID, time and RSSI are the first three fields of each line.
        file.write("8,990,60,False,False,0,,x\r\n"
                   "7,1000,12,False,False,0,,x\r\n"
                   "7,1050,25,False,False,0,,x\r\n"
                   "7,1100,28,False,False,0,,x\r\n");
        file.close();
        OpenReportWindow(records, Local(F.Path("tm.ini")));
        TStringGrid* grid = dlgAnalysis->grdReport;
        // Three rows: the heading row and one each for sensors 7 and 8.
        QTRY_COMPARE(grid->RowCount(), 3);
        // Sorted by Id: sensor 7 is in row 1.
        QCOMPARE(grid->Cell(0, 1), std::string("7"));
        // A right click on column 3 of row 1 selects that row's sensor and opens the popup menu.
        QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, grid->CellRect(3, 1).center());
        QTRY_VERIFY(dlgAnalysis->mnuPopup->isVisible());
        QCOMPARE(SelectedSensorID, 7);

        WhileChartShown([] { dlgAnalysis->mnuRSSIDistribution->trigger(); }, [](TfrmTmGraph* graph) {
            QCOMPARE(graph->Chart->Title(TBarChart::HeadingTitle), QStringLiteral("RSSI Distribution for ID=7"));
            // RSSI 12 falls in bin 1 (10-19), 25 and 28 in bin 2 (20-29): one and two of three
            // readings.
            QCOMPARE(graph->Chart->Values(), Values({{1, 1.0 / 3.0 * 100.0}, {2, 2.0 / 3.0 * 100.0}}));
        });
        WhileChartShown([] { dlgAnalysis->mnuXIntervalDistribution->trigger(); }, [](TfrmTmGraph* graph) {
            // Both intervals are 50 s, in bin 1 (30-59 s), so that bin holds all of them.
            QCOMPARE(graph->Chart->Values(), Values({{1, 100.0}}));
        });
        // The popup and the report window are closed here so that none stays open into cleanup.
        dlgAnalysis->mnuPopup->hide();
        dlgAnalysis->close();
    }

    void sensorWithoutIntervalsShowsNoData()
    {
        // One counted transmission: an RSSI, but no interval; a sensor that
        // is not in the summaries has neither.
        TSensorSummaryRecord single = Summary(5);
        single.Transmissions = 1;
        single.RSSIHistogram[9] = 1;
        StoreSensorSummary(5, single);

        SelectedSensorID = 5;
        WhileChartShown([] { dlgAnalysis->XIntervalDistribution(); }, [](TfrmTmGraph* graph) {
            QVERIFY(graph->Chart->ShowsNoData());
            QCOMPARE(graph->Chart->Values(), Values({}));
            QCOMPARE(graph->Chart->Title(TBarChart::HeadingTitle),
                     QStringLiteral("Tx interval Distribution for ID=5"));
        });
        WhileChartShown([] { dlgAnalysis->RSSIDistribution(); }, [](TfrmTmGraph* graph) {
            QVERIFY(!graph->Chart->ShowsNoData());
            // The single RSSI in bin 9 is the whole distribution, 100 %.
            QCOMPARE(graph->Chart->Values(), Values({{9, 100.0}}));
        });
        // A sensor with no stored summary gives an empty chart whose title still names the
        // asked-for ID.
        SelectedSensorID = 404;
        WhileChartShown([] { dlgAnalysis->RSSIDistribution(); }, [](TfrmTmGraph* graph) {
            QVERIFY(graph->Chart->ShowsNoData());
            QCOMPARE(graph->Chart->Title(TBarChart::HeadingTitle),
                     QStringLiteral("RSSI Distribution for ID=404"));
        });

        // Painted, an empty chart has no bar at all.
        QImage image(800, 500, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // The window's chart still holds the empty distribution of sensor 404.
            frmTmGraph->Chart->Paint(painter, image.rect());
        }
        int outside = 0;
        const auto heights = BarHeights(image, image.rect(), outside);
        QVERIFY(BarRuns(heights).empty());
    }

    void paintFitsTheChartIntoTheRectangle()
    {
        TBarChart chart;
        TDistributionCounts counts{};
        counts[0] = 3;
        counts[1] = 1;
        counts[19] = 2;
        FillDistributionChart(chart, dkRSSI, 1, counts);

        QImage image(1200, 800, QImage::Format_RGB32);
        image.fill(Qt::white);
        // The area is set in from every edge of the image, so any bar pixel painted beyond it is
        // counted in outside.
        const QRect area(150, 100, 900, 560);
        {
            QPainter painter(&image);
            chart.Paint(painter, area);
        }
        int outside = 0;
        const std::vector<int> runs = BarRuns(BarHeights(image, area, outside));
        QCOMPARE(outside, 0);
        // Bins 0, 1 and 19 in bin order: 50 %, about 16.7 % and 33.3 %.
        QCOMPARE(runs.size(), std::size_t(3));
        // Bar heights keep the ratios 3:1 and 2:1 of the percentages, within 3 pixels for
        // rounding.
        QVERIFY2(std::abs(runs[0] - 3 * runs[1]) <= 3, qPrintable(QString("%1 %2").arg(runs[0]).arg(runs[1])));
        QVERIFY2(std::abs(runs[2] - 2 * runs[1]) <= 3, qPrintable(QString("%1 %2").arg(runs[2]).arg(runs[1])));
        // The chart fills the rectangle: its tallest bar is a good part of it.
        QVERIFY(runs[0] > area.height() / 2);
    }

    void chartOperationsOutOfOrderRaise()
    {
        TBarChart chart;
        // Before OpenData, setting a title or a value and closing the data throw; OpenData throws
        // for a first argument of 2 or a second of 2, and PointValues, 1 and 20 open it.
        QVERIFY_THROWS_EXCEPTION(EChartError, chart.SetTitle(1, "x"));
        QVERIFY_THROWS_EXCEPTION(EChartError, chart.SetValue(0, 1.0));
        QVERIFY_THROWS_EXCEPTION(EChartError, chart.CloseData(TBarChart::PointValues));
        QVERIFY_THROWS_EXCEPTION(EChartError, chart.OpenData(2, 1, 20));
        QVERIFY_THROWS_EXCEPTION(EChartError, chart.OpenData(TBarChart::PointValues, 2, 20));
        chart.OpenData(TBarChart::PointValues, 1, 20);
        QVERIFY(chart.DataOpen());
        // Twenty points run from 0 to 19, so point 20 is out of range.
        QVERIFY_THROWS_EXCEPTION(EChartError, chart.SetValue(20, 1.0));
        chart.SetValue(3, 40.0);
        // A NaN value ends up as 0, as the comparison after CloseData shows.
        chart.SetValue(4, std::nan(""));
        // The old values stay until the data is closed.
        QVERIFY(chart.Values().isEmpty());
        chart.CloseData(TBarChart::PointValues);
        QCOMPARE(chart.Values(), Values({{3, 40.0}}));
    }

    void printsOneLandscapePageAndLeavesTheLandscape()
    {
        TSensorSummaryRecord sensor = Summary(123);
        sensor.RSSIHistogram[0] = 3;
        sensor.RSSIHistogram[1] = 1;
        StoreSensorSummary(123, sensor);
        SelectedSensorID = 123;

        QPrinter& printer = ApplicationPrinter();
        const QString pdf = F.Path("chart.pdf");
        // The report went to a PDF file: the chart asks for a file of its
        // own, proposed beside it and named after the sensor and the kind,
        // and never writes over the report's.
        const QString reportPdf = F.Path("report.pdf");
        {
            QFile report(reportPdf);
            QVERIFY(report.open(QIODevice::WriteOnly));
            report.write("the report");
        }
        // The application printer is left on PDF output into the report file and in portrait, as
        // after printing a report.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(reportPdf);
        printer.setPageOrientation(QPageLayout::Portrait);

        QString proposed;
        QString folder;
        // The dialog is answered with pdf, and the callback records the name and folder the chart
        // proposed.
        AnswerFileDialog(pdf, [&](QFileDialog* dialog) {
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                proposed = name->text();
            folder = dialog->directory().absolutePath();
        });
        WhileChartShown([] { dlgAnalysis->RSSIDistribution(); },
                        [](TfrmTmGraph* graph) { QTest::mouseClick(graph->btnPrint, Qt::LeftButton); });
        QVERIFY(ErrorReportBox() == nullptr);
        QCOMPARE(proposed, QStringLiteral("Sensor123RSSIDistribution.pdf"));
        QCOMPARE(folder, F.Folder());
        // Printing turned the shared printer to landscape and left it so.
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
        {
            QFile report(reportPdf);
            QVERIFY(report.open(QIODevice::ReadOnly));
            QCOMPARE(report.readAll(), QByteArray("the report"));
        }

        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // One page, and a MediaBox wider than it is high shows the page is landscape.
        QCOMPARE(PdfPages(bytes), 1);
        const QRegularExpression mediaBox(R"(/MediaBox \[\s*0 0 ([0-9.]+) ([0-9.]+)\s*\])");
        const QRegularExpressionMatch box = mediaBox.match(QString::fromLatin1(bytes));
        QVERIFY(box.hasMatch());
        QVERIFY(box.captured(1).toDouble() > box.captured(2).toDouble());
        // Vector output: the texts are in the page as text.
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains("RSSI Distribution for ID=123"), qPrintable(text));
        QVERIFY(text.contains("Signal Strength (/10)"));
        QVERIFY(text.contains("Readings (%)"));
        QVERIFY(text.contains("190+"));

        // A second print of another kind comes out landscape as well.
        printer.setPageOrientation(QPageLayout::Portrait);
        // Set back to portrait so the second print must choose landscape itself; the old file is
        // removed so only the new output is checked.
        QFile::remove(pdf);
        AnswerFileDialog(pdf);
        WhileChartShown([] { dlgAnalysis->XIntervalDistribution(); },
                        [](TfrmTmGraph* graph) { graph->btnPrint->click(); });
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
        QVERIFY(PdfText(pdf).contains("Tx interval Distribution for ID=123"));
        // Sensor 123 has no intervals, so this chart is the no-data one.
        QVERIFY(PdfText(pdf).contains("No data"));
    }

    void printerThatCannotStartIsReported_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("message");
        // The message's %1 is filled with the full path of the file that was asked for.
        QTest::newRow("unwritable file") << "no such folder/chart.pdf"
                                         << "The chart could not be printed to %1: No such file or directory";
        // No printer installed: Qt's printer writes PDF, but has no file.
        QTest::newRow("no printer") << "" << "The chart was not printed: no printer is installed";
    }

    void printerThatCannotStartIsReported()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, message);
        QPrinter& printer = ApplicationPrinter();
        // An empty file name leaves the PDF printer without an output file, the no-printer case.
        const QString pdf = fileName.isEmpty() ? QString() : F.Path(fileName);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);

        // The window is shown straight by exec, with sensor 9 set by hand instead of through the
        // report window's commands.
        frmTmGraph->ChartSensorID = 9;
        QString reported;
        // The save dialog is only answered when there is a file to give.
        if (!pdf.isEmpty())
            AnswerFileDialog(pdf);
        WhileChartShown([] { frmTmGraph->exec(); }, [&](TfrmTmGraph* graph) {
            graph->btnPrint->click();
            // The window stays open; the error report tells what failed.
            QTRY_VERIFY(ErrorReportBox() != nullptr);
            QVERIFY(graph->isVisible());
            reported = ErrorReportBox()->text();
            ErrorReportBox()->button(QMessageBox::Ok)->click();
        });
        QCOMPARE(reported, pdf.isEmpty() ? message : message.arg(pdf));
        // A failed print leaves no file behind.
        QVERIFY(pdf.isEmpty() || !QFile::exists(pdf));
        // A print that failed leaves the printer free for the next.
        QVERIFY(printer.printerState() != QPrinter::Active);
        QVERIFY(printer.printerState() != QPrinter::Error);
    }
};

int main(int argc, char** argv)
{
    // The application object must exist before the test's windows.
    TApplication application(argc, argv);
    ChartWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "chart_window_test.moc"
