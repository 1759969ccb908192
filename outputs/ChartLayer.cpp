/*
 * Shows one series of bars in two ways that are kept visually alike: a live chart-library chart
 * built by BuildChart from a TBarChartContents, and PaintBarChart, which draws the same contents
 * with plain QPainter calls. TBarChart holds the shown contents in TImpl. OpenData, SetValue and
 * CloseData fill a pending list that becomes the shown values only at CloseData, and each change
 * to the shown contents rebuilds the whole chart. Paint builds a throwaway chart at the size
 * LayoutSize picks and scales it onto the target rectangle. Both paths share HasData, ValueScale,
 * the colours, margins and font sizes.
 */
#include "outputs/ChartLayer.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPaintDevice>
#include <QPainter>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

const QString TBarChart::NoDataText = QStringLiteral("No data");

namespace {

// Upper bound on pointCount, checked in OpenData.
constexpr int MaxPoints = 1000;
// The chart is laid out at the resolution of a screen: fonts and margins
// are measured in these pixels, whatever the target device.
constexpr double LayoutDpi = 96.0;
// Narrower than this, 20 bar labels no longer fit below their bars.
constexpr double MinLayoutWidth = 640.0;

// Both drawing paths use these colours, so a painted copy matches the window's chart.
const QColor BarColour(0x2e, 0x6d, 0xb4);
const QColor BarEdgeColour(0x1d, 0x4f, 0x87);
const QColor TextColour(0x20, 0x20, 0x20);
const QColor GridColour(0xd8, 0xd8, 0xd8);
const QColor NoDataColour(0x80, 0x80, 0x80);

// Everything the chart shows, kept apart from the drawing, so the window's
// chart and every painted copy are built from the same state.
using TContents = TBarChartContents;

bool HasData(const QList<double>& values)
{
    // Only positive values count. An empty list, or one of zeros and negatives, has no data.
    return std::any_of(values.begin(), values.end(), [](double v) { return v > 0.0; });
}

// The top of the value axis: the largest value rounded up to a step that
// gives a handful of grid lines; 100 for an empty chart.
void ValueScale(const QList<double>& values, double& top, int& ticks)
{
    // Worked example: largest 37 gives a first step of 10. Factor 0.1 gives 37 steps, 0.2 gives 19
    // and 0.5 gives 8, so the step becomes 5. The top is then 40 with 9 ticks. Factor 1.0 always
    // ends the loop, because largest/step lies in [1, 10).
    double largest = 0.0;
    for (const double v : values)
        largest = std::max(largest, v);
    if (largest <= 0.0) {
        top = 100.0;
        ticks = 11;
        return;
    }
    double step = std::pow(10.0, std::floor(std::log10(largest)));
    // 1, 2 or 5 times a power of ten, at most ten steps up to the top.
    for (const double factor : {0.1, 0.2, 0.5, 1.0}) {
        if (std::ceil(largest / (step * factor)) <= 10.0) {
            step *= factor;
            break;
        }
    }
    // The 1e-9 stops an exact multiple from being pushed up a step by rounding. For 100 with step
    // 10, it keeps the top at 100 rather than 110.
    top = std::ceil(largest / step - 1e-9) * step;
    if (top < largest)
        top += step;
    // Ticks include the one at 0, so a top of 40 with step 5 gives 9.
    ticks = static_cast<int>(std::lround(top / step)) + 1;
}

// Only the point size is set here; PaintBarChart overrides it with a pixel size.
QFont ChartFont(double points, bool bold = false)
{
    QFont font;
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Fills an empty chart with contents.
void BuildChart(QChart& chart, const TContents& contents)
{
    chart.setAnimationOptions(QChart::NoAnimation);
    chart.setTheme(QChart::ChartThemeLight);
    chart.setBackgroundRoundness(0);
    chart.setDropShadowEnabled(false);
    chart.setBackgroundBrush(Qt::white);
    chart.setBackgroundPen(Qt::NoPen);
    chart.legend()->hide();
    // The white background reaches the edges; the margins keep the texts
    // off them.
    if (chart.layout() != nullptr)
        chart.layout()->setContentsMargins(0, 0, 0, 0);
    chart.setMargins(QMargins(16, 10, 22, 10));
    chart.setTitle(contents.Heading);
    chart.setTitleFont(ChartFont(13, true));
    chart.setTitleBrush(TextColour);

    const bool hasData = HasData(contents.Values);
    auto* set = new QBarSet(QString());
    set->setColor(BarColour);
    set->setBorderColor(BarEdgeColour);
    // With no data every bar is 0, so negative values never draw below the axis.
    for (const double v : contents.Values)
        set->append(hasData ? v : 0.0);
    auto* series = new QBarSeries;
    series->setBarWidth(0.75);
    series->append(set);
    chart.addSeries(series);

    auto* categories = new QBarCategoryAxis;
    QStringList labels;
    // Categories follow the number of values: extra labels are ignored and missing ones are blank.
    for (qsizetype i = 0; i < contents.Values.size(); ++i) {
        QString label = i < contents.Labels.size() ? contents.Labels[i] : QString();
        // Categories must differ; a blank label is made unique by spaces.
        if (label.trimmed().isEmpty() || labels.contains(label))
            label = label + QString(static_cast<int>(i) + 1, QChar(' '));
        // For example, blank labels at points 0 and 2 become one space and three spaces.
        labels << label;
    }
    categories->append(labels);
    categories->setTitleText(contents.AxisTitle);
    categories->setTitleFont(ChartFont(10, true));
    categories->setTitleBrush(TextColour);
    categories->setLabelsFont(ChartFont(8));
    categories->setLabelsBrush(TextColour);
    // Upright labels: 20 of them fit below their bars even in a small window.
    categories->setLabelsAngle(-90);
    categories->setGridLineVisible(false);
    chart.addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);

    double top = 100.0;
    int ticks = 11;
    // An empty list makes ValueScale fall back to 0..100 with 11 ticks, even when the values are
    // negative.
    ValueScale(hasData ? contents.Values : QList<double>(), top, ticks);
    auto* values = new QValueAxis;
    values->setRange(0.0, top);
    values->setTickCount(ticks);
    // One decimal place only when a tick step is below 1. For example, top 0.45 with 10 ticks has
    // a step of 0.05.
    values->setLabelFormat(top / (ticks - 1) < 1.0 ? "%.1f" : "%.0f");
    values->setTitleText(contents.ValueAxisTitle);
    values->setTitleFont(ChartFont(10, true));
    values->setTitleBrush(TextColour);
    values->setLabelsFont(ChartFont(8));
    values->setLabelsBrush(TextColour);
    values->setGridLineColor(GridColour);
    values->setMinorTickCount(0);
    // The "No data" text stands alone in an empty plot.
    values->setGridLineVisible(hasData);
    chart.addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);

    if (!hasData) {
        // The text item is a child of the chart, so it is deleted with it.
        auto* text = new QGraphicsSimpleTextItem(TBarChart::NoDataText, &chart);
        text->setFont(ChartFont(16, true));
        text->setBrush(NoDataColour);
        QChart* owner = &chart;
        const auto place = [owner, text] {
            const QRectF area = owner->plotArea();
            const QRectF box = text->boundingRect();
            text->setPos(area.center() - QPointF(box.width() / 2, box.height() / 2));
        };
        // The text is recentred whenever the plot area moves, and placed once now because no
        // change may follow.
        QObject::connect(&chart, &QChart::plotAreaChanged, &chart, [place](const QRectF&) { place(); });
        place();
    }
}

// The size at which a chart painted into rect is laid out: rect in a
// screen's pixels, widened (keeping its shape) to where every bar label fits.
QSizeF LayoutSize(const QPainter& painter, const QRect& rect)
{
    const QPaintDevice* device = painter.device();
    // A device reporting no DPI is treated as a screen.
    const double dpiX = device != nullptr && device->logicalDpiX() > 0 ? device->logicalDpiX() : LayoutDpi;
    const double dpiY = device != nullptr && device->logicalDpiY() > 0 ? device->logicalDpiY() : LayoutDpi;
    // Worked example: a 4800×3000 rectangle on a 600 dpi device lays out as 768×480. A 320×200
    // rectangle on a screen is below the minimum width and grows to 640×400.
    QSizeF layout(rect.width() * LayoutDpi / dpiX, rect.height() * LayoutDpi / dpiY);
    if (layout.width() < MinLayoutWidth)
        layout *= MinLayoutWidth / layout.width();
    return layout;
}

} // namespace

void PaintBarChart(QPainter& painter, const QRect& rect, const TBarChartContents& contents)
{
    // An empty rectangle draws nothing and leaves the painter untouched.
    if (rect.isEmpty())
        return;
    // Laid out in the chart control's units (a screen's pixels), then
    // scaled onto rect, as TBarChart::Paint does.
    const QSizeF layout = LayoutSize(painter, rect);
    const auto font = [](double points, bool bold = false) {
        QFont f = ChartFont(points, bold);
        // Pixel sizes at 96 dpi keep the metrics in layout units on any device. For example, 8 pt
        // becomes 11 px and 13 pt becomes 17 px.
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * LayoutDpi / 72.0))));
        return f;
    };
    const QFont headingFont = font(13, true);
    const QFont titleFont = font(10, true);
    const QFont labelFont = font(8);
    const QFontMetricsF heading(headingFont);
    const QFontMetricsF title(titleFont);
    const QFontMetricsF label(labelFont);

    const bool hasData = HasData(contents.Values);
    double top = 100.0;
    int ticks = 11;
    ValueScale(hasData ? contents.Values : QList<double>(), top, ticks);
    const char* format = top / (ticks - 1) < 1.0 ? "%.1f" : "%.0f";
    QStringList tickTexts;
    double tickWidth = 0;
    for (int t = 0; t < ticks; ++t) {
        tickTexts << QString::asprintf(format, top * t / (ticks - 1));
        // The widest tick text sets the room left of the plot.
        tickWidth = std::max(tickWidth, label.horizontalAdvance(tickTexts.back()));
    }
    double labelHeight = 0;
    // Labels are drawn upright, so the widest label becomes the height reserved below the plot.
    // Every label is measured, including those past the last value.
    for (const QString& text : contents.Labels)
        labelHeight = std::max(labelHeight, label.horizontalAdvance(text));

    // The same margins that BuildChart gives the chart.
    const QMarginsF margins(16, 10, 22, 10);
    const double plotLeft = margins.left() + title.height() + 6 + tickWidth + 6;
    const double plotTop = margins.top() + heading.height() + 10;
    const double plotRight = layout.width() - margins.right();
    const double plotBottom = layout.height() - margins.bottom() - title.height() - 6 - labelHeight - 6;
    // When the texts leave no room for a plot, the function returns before save, so nothing is
    // drawn.
    if (plotRight <= plotLeft || plotBottom <= plotTop)
        return;
    const QRectF plot(QPointF(plotLeft, plotTop), QPointF(plotRight, plotBottom));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(rect.topLeft());
    // From here on, every coordinate is in layout units, stretched onto rect.
    painter.scale(rect.width() / layout.width(), rect.height() / layout.height());
    painter.fillRect(QRectF(QPointF(0, 0), layout), Qt::white);

    painter.setPen(TextColour);
    painter.setFont(headingFont);
    painter.drawText(QRectF(0, margins.top(), layout.width(), heading.height()), Qt::AlignCenter,
                     contents.Heading);

    // The value axis: grid lines, tick labels, and its caption upright.
    painter.setFont(labelFont);
    for (int t = 0; t < ticks; ++t) {
        // Tick t sits at fraction t/(ticks-1) of the plot height, counted up from the bottom.
        const double y = plot.bottom() - plot.height() * t / (ticks - 1);
        if (hasData) {
            // Width 0 is a cosmetic pen: one device pixel whatever the scale.
            painter.setPen(QPen(GridColour, 0));
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
        painter.setPen(TextColour);
        painter.drawText(QRectF(plot.left() - 6 - tickWidth, y - label.height() / 2, tickWidth, label.height()),
                         Qt::AlignRight | Qt::AlignVCenter, tickTexts[t]);
    }
    painter.setFont(titleFont);
    painter.save();
    painter.translate(margins.left(), plot.center().y());
    // After this turn, x runs up the page, so the caption is centred on the plot's middle height.
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), title.height()), Qt::AlignCenter,
                     contents.ValueAxisTitle);
    painter.restore();

    // The bars, each with its label upright below it.
    const qsizetype count = contents.Values.size();
    // Each bar gets an equal slot. Its 0.125 inset on each side leaves the 0.75 width that
    // BuildChart sets.
    const double slot = count > 0 ? plot.width() / count : plot.width();
    painter.setFont(labelFont);
    for (qsizetype i = 0; i < count; ++i) {
        const double left = plot.left() + slot * i;
        if (hasData && contents.Values[i] > 0) {
            // Heights are clamped to the top of the scale.
            const double height = plot.height() * std::min(contents.Values[i], top) / top;
            painter.setPen(QPen(BarEdgeColour, 0));
            painter.setBrush(BarColour);
            painter.drawRect(QRectF(left + slot * 0.125, plot.bottom() - height, slot * 0.75, height));
        }
        if (i < contents.Labels.size()) {
            painter.setPen(TextColour);
            painter.save();
            // Moves the origin to just below the bar's centre. After the turn, the right-aligned
            // text ends at the axis and reads upward.
            painter.translate(left + slot / 2 + label.ascent() / 2 - label.descent(), plot.bottom() + 6);
            painter.rotate(-90);
            painter.drawText(QRectF(-labelHeight, -label.ascent(), labelHeight, label.height()),
                             Qt::AlignRight | Qt::AlignVCenter, contents.Labels[i]);
            painter.restore();
        }
    }
    painter.setPen(QPen(TextColour, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());

    painter.setFont(titleFont);
    painter.drawText(QRectF(plot.left(), plot.bottom() + 6 + labelHeight + 6, plot.width(), title.height()),
                     Qt::AlignCenter, contents.AxisTitle);
    if (!hasData) {
        painter.setFont(font(16, true));
        painter.setPen(NoDataColour);
        // Only without data, so the text stands alone because the grid was skipped.
        painter.drawText(plot, Qt::AlignCenter, TBarChart::NoDataText);
    }
    painter.restore();
}

// Shown is what the chart displays. Pending collects values while Open is true. View is a child
// widget of the TBarChart.
struct TBarChart::TImpl {
    TContents Shown;
    QList<double> Pending;
    bool Open = false;
    QChartView* View = nullptr;

    // The new chart is installed before the old one is deleted, so the view never holds a deleted
    // chart.
    void Rebuild()
    {
        auto* chart = new QChart;
        BuildChart(*chart, Shown);
        QChart* old = View->chart();
        View->setChart(chart);
        delete old;
    }
};

TBarChart::TBarChart(QWidget* parent)
    : QWidget(parent),
      F(std::make_unique<TImpl>())
{
    F->View = new QChartView(this);
    F->View->setObjectName("ChartView");
    F->View->setRenderHint(QPainter::Antialiasing);
    F->View->setFrameShape(QFrame::NoFrame);
    F->View->setBackgroundBrush(Qt::white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(F->View);
    // Starts with empty contents, so the window first shows NoDataText.
    F->Rebuild();
}

TBarChart::~TBarChart() = default;

void TBarChart::SetTitle(int index, const QString& text)
{
    // An unknown index throws before anything changes or is rebuilt.
    if (index == HeadingTitle)
        F->Shown.Heading = text;
    else if (index == AxisTitle)
        F->Shown.AxisTitle = text;
    else
        throw EChartError("The chart has no title " + std::to_string(index));
    F->Rebuild();
}

void TBarChart::OpenData(int dataKind, int seriesCount, int pointCount)
{
    if (dataKind != PointValues)
        throw EChartError("The chart takes no data of kind " + std::to_string(dataKind));
    if (seriesCount != 1)
        throw EChartError("The chart shows one series, not " + std::to_string(seriesCount));
    if (pointCount < 1 || pointCount > MaxPoints)
        throw EChartError("The chart cannot show " + std::to_string(pointCount) + " points");
    // Opening again discards any pending values not yet closed.
    F->Pending = QList<double>(pointCount, 0.0);
    F->Open = true;
}

void TBarChart::SetValue(int point, double value)
{
    if (!F->Open)
        throw EChartError("A chart value was set without open data");
    if (point < 0 || point >= F->Pending.size())
        throw EChartError("The chart has no point " + std::to_string(point));
    // NaN and infinities are stored as 0.
    F->Pending[point] = std::isfinite(value) ? value : 0.0;
}

void TBarChart::CloseData(int dataKind)
{
    if (dataKind != PointValues)
        throw EChartError("The chart takes no data of kind " + std::to_string(dataKind));
    // The kind is checked before the open state, so a wrong kind reports that error first.
    if (!F->Open)
        throw EChartError("Chart data was closed without being opened");
    F->Open = false;
    // The shown point count becomes the pointCount given to OpenData.
    F->Shown.Values = F->Pending;
    F->Pending.clear();
    F->Rebuild();
}

void TBarChart::Paint(QPainter& painter, const QRect& rect) const
{
    if (rect.isEmpty())
        return;
    const QSizeF layout = LayoutSize(painter, rect);

    // The scene is destroyed on return and takes the chart it holds with it.
    QGraphicsScene scene;
    auto* chart = new QChart;
    BuildChart(*chart, F->Shown);
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), layout));
    if (chart->layout() != nullptr)
        chart->layout()->activate();
    const QRectF source(QPointF(0, 0), layout);
    scene.setSceneRect(source);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Ignoring the aspect ratio lets devices with different horizontal and vertical DPI still fill
    // rect exactly.
    scene.render(&painter, QRectF(rect), source, Qt::IgnoreAspectRatio);
    painter.restore();
}

void TBarChart::SetPointLabels(const QStringList& labels)
{
    // No rebuild waits for data, so the labels show at once against the current values.
    F->Shown.Labels = labels;
    F->Rebuild();
}

void TBarChart::SetValueAxisTitle(const QString& text)
{
    F->Shown.ValueAxisTitle = text;
    F->Rebuild();
}

QString TBarChart::Title(int index) const
{
    if (index == HeadingTitle)
        return F->Shown.Heading;
    if (index == AxisTitle)
        return F->Shown.AxisTitle;
    // Unlike SetTitle, an unknown index gives an empty text rather than throwing.
    return {};
}

QString TBarChart::ValueAxisTitle() const
{
    return F->Shown.ValueAxisTitle;
}

QStringList TBarChart::PointLabels() const
{
    return F->Shown.Labels;
}

QList<double> TBarChart::Values() const
{
    return F->Shown.Values;
}

bool TBarChart::ShowsNoData() const
{
    // Looks at the shown values only; values pending between OpenData and CloseData do not count.
    return !HasData(F->Shown.Values);
}

bool TBarChart::DataOpen() const
{
    return F->Open;
}
