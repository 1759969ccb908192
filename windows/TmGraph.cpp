/*
 * Builds the resizable "Distribution" dialog, keeps its layout in step with its size, fills its
 * chart and prints it. The report window sets the public fields, and every activation, as well as
 * every programmatic show, runs FormActivate, which draws the chart from the kind, the sensor and
 * the count array of that kind. Resizing derives every widget's rectangle from the designed ones:
 * the panel and chart grow, and the buttons move with the bottom-right corner. Printing goes to
 * the application printer, or to a separate PDF the user names when that printer is writing a
 * file.
 */
#include "windows/TmGraph.h"

#include "outputs/ChartLayer.h"
#include "outputs/PdfFile.h"
#include "outputs/PrinterSurface.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"
#include "support/ui/KestrixDialogs.h"
#include "support/ui/Application.h"
#include "support/ui/ApplicationPrinter.h"
#include "support/ui/LocalText.h"

#include <QCoreApplication>
#include <QFrame>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStyle>

#include <cstring>
#include <stdexcept>

// The single instance; null until EnsureTmGraph first runs.
TfrmTmGraph* frmTmGraph = nullptr;

// Only the first call creates the window; a later owner is ignored.
TfrmTmGraph& EnsureTmGraph(QWidget* owner)
{
    if (frmTmGraph == nullptr)
        frmTmGraph = new TfrmTmGraph(owner);
    return *frmTmGraph;
}

namespace {

// The window as designed: the chart panel, and the two buttons right of it
// at the bottom. The buttons keep their distance from the window's right
// and bottom edges when it is resized; the panel takes the rest.
constexpr QSize DesignedClientSize(767, 441);
constexpr QRect DesignedPanel(0, 0, 677, 441);
// One pixel inside the panel on every side, leaving room for the panel's one-pixel sunken frame.
constexpr QRect DesignedChart(1, 1, 675, 439);
constexpr QRect DesignedClose(684, 410, 75, 25);
constexpr QRect DesignedPrint(684, 376, 75, 25);

} // namespace

TfrmTmGraph::TfrmTmGraph(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmTmGraph");
    setWindowTitle("Distribution");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);
    setMinimumSize(DesignedClientSize);
    resize(DesignedClientSize);

    pnlChart = new QFrame(this);
    pnlChart->setObjectName("pnlChart");
    pnlChart->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlChart->setLineWidth(1);
    pnlChart->setGeometry(DesignedPanel);

    Chart = new TBarChart(pnlChart);
    Chart->setObjectName("Chart");
    Chart->setGeometry(DesignedChart);

    btnClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), "&Close", this);
    btnClose->setObjectName("btnClose");
    btnClose->setGeometry(DesignedClose);

    btnPrint = new QPushButton("&Print", this);
    btnPrint->setObjectName("btnPrint");
    btnPrint->setGeometry(DesignedPrint);

    setTabOrder(btnClose, btnPrint);
    btnClose->setFocus();

    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPrint, &QPushButton::clicked, this, [this] { RunHandler([this] { btnPrintClick(); }); });
}

// Runs on every activation, so fields changed while the window was inactive show as soon as it is
// active again.
bool TfrmTmGraph::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        RunHandler([this] { FormActivate(); });
    return QDialog::event(event);
}

void TfrmTmGraph::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Showing fills the chart also where the platform is slow to hand over
    // the focus, or never does; a later activation fills it the same way.
    if (!event->spontaneous())
        RunHandler([this] { FormActivate(); });
}

void TfrmTmGraph::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The offset from the designed size; it never goes negative, since the minimum size is the
    // designed size. For example, at 867 by 491 the offset is 100 by 50: the panel becomes 777 by
    // 491, and Close moves to 784, 460.
    const QSize grow = event->size() - DesignedClientSize;
    pnlChart->setGeometry(DesignedPanel.adjusted(0, 0, grow.width(), grow.height()));
    Chart->setGeometry(DesignedChart.adjusted(0, 0, grow.width(), grow.height()));
    btnClose->setGeometry(DesignedClose.translated(grow.width(), grow.height()));
    btnPrint->setGeometry(DesignedPrint.translated(grow.width(), grow.height()));
}

void TfrmTmGraph::FormActivate()
{
    // The count array is picked to match the kind; any other kind leaves the chart as it was.
    switch (DistributionKind) {
    case dkRSSI:
        FillDistributionChart(*Chart, dkRSSI, ChartSensorID, RSSICounts);
        break;
    case dkTxInterval:
        FillDistributionChart(*Chart, dkTxInterval, ChartSensorID, IntervalCounts);
        break;
    default:
        break;
    }
}

void TfrmTmGraph::btnPrintClick()
{
    QPrinter& printer = ApplicationPrinter();
    // An empty name means the printer is not writing to a file, so the chart goes straight to the
    // printer.
    const std::string current = PrinterOutputFile(printer);
    if (current.empty()) {
        PrintDistributionChart(printer, *Chart);
        return;
    }
    // A file chosen for the report is the report's: the chart gets its own,
    // beside it.
    const std::string folder = FolderOf(current);
    // The proposed name comes from the kind and sensor, in the report file's folder. The dialog
    // may replace it with the user's choice and asks before overwriting; cancelling prints
    // nothing.
    std::string fileName = ChartPdfName(DistributionKind, ChartSensorID);
    if (!ExecuteSaveDialog(dlgSave, "pdf", folder, fileName, {ofOverwritePrompt},
                           "Select Target Chart PDF Filename", PdfFileFilter))
        return;
    RefuseRecordFileTarget(fileName, RecordFileName);
    printer.setPageOrientation(QPageLayout::Landscape);
    PrintDistributionChartToPdf(printer, *Chart, fileName);
}
