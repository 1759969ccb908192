#pragma once

// The chart control of the distribution window: one series of bars with a
// heading, a caption under each axis and a label under each bar. A window
// fills it the way a chart control is fed: set the titles, open data, set
// each value, close data; the chart then shows the new values. It paints
// itself in the window and, on request, into any painter's rectangle (a
// printer page, a PDF, an image), always as vector drawing.
//
// This unit is the only one that knows the chart library: nothing of it
// appears in this header, so the library can be replaced here alone.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <stdexcept>
#include <string>

class QPainter;

// A chart operation was called in a way the chart cannot follow (a title
// index it does not have, a value outside the open data, ...). Reaches the
// user through the application's error report.
class EChartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a bar chart shows: its texts and one value per bar, in order.
struct TBarChartContents {
    QString Heading;
    QString AxisTitle;
    QString ValueAxisTitle;
    QStringList Labels;
    QList<double> Values;
};

// Draws contents into rect as a TBarChart shows them (the same texts,
// fonts, colours, value scale and "No data"), with plain painter calls.
// The chart control builds a whole scene for each chart, too slow for a
// document of hundreds of charts; this draws one in well under a
// millisecond. Vector drawing on any device.
void PaintBarChart(QPainter& painter, const QRect& rect, const TBarChartContents& contents);

class TBarChart : public QWidget {
    Q_OBJECT

public:
    // Title indexes: the heading above the chart, and the caption of the
    // horizontal axis.
    static constexpr int HeadingTitle = 2;
    static constexpr int AxisTitle = 3;
    // The one data kind: the point values.
    static constexpr int PointValues = 1;
    // The text shown over an empty plot when no value is above 0.
    static const QString NoDataText;

    explicit TBarChart(QWidget* parent = nullptr);
    ~TBarChart() override;

    // ------------------------------------------- the chart's operations ----

    // Sets title HeadingTitle or AxisTitle; a title keeps its text until it
    // is set again. Another index raises EChartError.
    void SetTitle(int index, const QString& text);
    // Starts new values: dataKind PointValues, one series of pointCount
    // points (1 to 1000), all 0 until set. The chart keeps showing the old
    // values until CloseData.
    void OpenData(int dataKind, int seriesCount, int pointCount);
    // Sets point 0..pointCount-1 of the open data. A value that is not a
    // number counts as 0.
    void SetValue(int point, double value);
    // Ends the update: the chart shows the new values. When no value is
    // above 0 the plot stays empty and says NoDataText.
    void CloseData(int dataKind);
    // Draws the chart as it is shown, fitted to rect in the painter's
    // device units. Text keeps the same size relative to the chart whatever
    // the device's resolution; a small rectangle is drawn as a wider chart
    // scaled down, so the labels of every bar stay whole.
    void Paint(QPainter& painter, const QRect& rect) const;

    // ------------------------------------------------ preset settings ----

    // Labels of the points in order (missing ones are blank).
    void SetPointLabels(const QStringList& labels);
    // Caption of the vertical (value) axis.
    void SetValueAxisTitle(const QString& text);

    // ------------------------------------------------- what it shows ----

    QString Title(int index) const;
    QString ValueAxisTitle() const;
    QStringList PointLabels() const;
    // The values shown, in point order.
    QList<double> Values() const;
    bool ShowsNoData() const;
    // True between OpenData and CloseData.
    bool DataOpen() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> F;
};
