#pragma once

// The distribution chart window "Distribution": one sensor's distribution
// of signal strengths or of intervals between its transmissions as 20 bars
// of percentages, with a button that prints the chart on one landscape
// page. The report window fills in the public fields and shows it modally;
// every activation fills the chart from them.

#include "outputs/DistributionChart.h"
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
