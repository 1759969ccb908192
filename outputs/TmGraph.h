#pragma once

// The distribution chart window "Distribution": one sensor's distribution
// of signal strengths or of intervals between its transmissions as 20 bars
// of percentages, with a button that prints the chart on one landscape
// page. The report window fills in the public fields and shows it modally;
// every activation fills the chart from them.

#include "outputs/ChartLayer.h"
#include "outputs/Distribution.h"
#include "support/ui/KestrixDialogs.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QFrame;
class QPrinter;
class QPushButton;

class TfrmTmGraph : public QDialog {
    Q_OBJECT

public:
    explicit TfrmTmGraph(QWidget* parent = nullptr);

    // Holds the chart; fills the window left of the buttons.
    QFrame* pnlChart;
    TBarChart* Chart;
    // Closes the window (also Esc).
    QPushButton* btnClose;
    // Prints the chart on the application's printer.
    QPushButton* btnPrint;

    // Which distribution to show, and the counts of each kind: a popup
    // command sets the kind, the sensor and one of the two arrays; the other
    // keeps what it held.
    TDistributionKind DistributionKind = dkRSSI;
    TDistributionCounts RSSICounts{};
    TDistributionCounts IntervalCounts{};
    std::int32_t ChartSensorID = 0;
    // The record file the chart comes from: a chart printed to a file
    // never replaces it.
    std::string RecordFileName;
    // Asks for the file of a chart printed to PDF.
    TSaveDialog dlgSave{this};

    // Fills the chart from the fields: heading, axis caption, bin labels and
    // the 20 percentages. Runs each time the window is activated; a kind
    // other than dkRSSI and dkTxInterval leaves the chart as it is.
    void FormActivate();
    // Prints the chart on one landscape page of the application's printer
    // (PrintDistributionChart). The printer stays in landscape. When that
    // printer writes a PDF file (one chosen for the report), the chart gets
    // a file of its own that the user names.
    void btnPrintClick();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

extern TfrmTmGraph* frmTmGraph;
// Creates frmTmGraph, with owner as its parent, unless it exists already;
// the one place that makes the chart window, at start or on first use.
TfrmTmGraph& EnsureTmGraph(QWidget* owner);

// Fills chart with a sensor's distribution of kind: the heading with the
// sensor's ID, the caption of each axis, the bin labels and one value per
// bin, its percentage of all the counts (DistributionPercentages). When the
// counts add up to 0 every value is 0 and the chart says so. The chart
// window and telmora-cli both fill their charts through this.
void FillDistributionChart(TBarChart& chart, TDistributionKind kind, std::int32_t sensorID,
                           const TDistributionCounts& counts);
// What FillDistributionChart puts into the chart, for PaintBarChart.
TBarChartContents DistributionChartContents(TDistributionKind kind, std::int32_t sensorID,
                                            const TDistributionCounts& counts);

// Prints chart on one page of printer: turns the printer to landscape
// (and leaves it so), starts a job, paints the chart into ChartPrintRect of
// the page's printable area, ends the job and lets pending events run.
// Raises std::runtime_error naming the printer or the file when the job
// cannot be started or finished; nothing is printed then.
void PrintDistributionChart(QPrinter& printer, const TBarChart& chart);

// Writes chart on one landscape page to the PDF file fileName (its name used
// byte for byte), whole or not at all, in the page size and resolution of
// printer. Raises EInOutError "The chart could not be printed to <file>:
// <why>"; an existing file then keeps its content.
void PrintDistributionChartToPdf(const QPrinter& printer, const TBarChart& chart,
                                 const std::string& fileName);

// The name proposed for a chart's PDF file: "Sensor<ID>RSSIDistribution.pdf"
// or "Sensor<ID>IntervalDistribution.pdf".
std::string ChartPdfName(TDistributionKind kind, std::int32_t sensorID);
