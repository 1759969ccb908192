// The timeline's marks and their legend (outputs/TimelineLegend.h).

#include "outputs/TimelineLegend.h"

#include <QBrush>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// TimelineShade mixes between these two: a heard cell starts 15% of the way from FewColor, and
// full delivery is UsualColor.
const QColor FewColor(222, 235, 247);
const QColor UsualColor(8, 81, 156);
// Heard, but the sensor's period is not known: delivery cannot be told.
const QColor UnknownPeriodColor(170, 150, 190);
const QColor LostTailColor(214, 39, 40);
const QColor LateHeadColor(120, 120, 120);
const QColor NeverHeardColor(150, 150, 150);

// The shades the legend shows, as delivered shares.
constexpr std::array<double, 4> LegendShares = {1.0, 0.75, 0.5, 0.25};

// A mark of the legend: a swatch and its words.
struct TLegendItem {
    // Mark selects the drawing in PaintTimelineMark; Share is read only for a Shade.
    TLegendMark Mark;
    double Share = 0;
    QString Text;
};

// Only the first shade carries the heading; the others show just the percentage, so 0.75 gives
// "75%". The gap text includes the timeline's GapSeconds. Height and painting both build this
// list, so they agree.
std::vector<TLegendItem> LegendItems(const TTimeline& timeline)
{
    std::vector<TLegendItem> items;
    items.push_back({TLegendMark::Shade, LegendShares[0],
                     QStringLiteral("Delivered (heard / expected from the sensor's period): 100%")});
    for (std::size_t i = 1; i < LegendShares.size(); ++i)
        items.push_back({TLegendMark::Shade, LegendShares[i],
                         QStringLiteral("%1%").arg(std::lround(LegendShares[i] * 100))});
    items.push_back({TLegendMark::UnknownPeriod, 0, QStringLiteral("heard, period unknown")});
    const QString gap = QString::number(timeline.Settings().GapSeconds);
    items.push_back({TLegendMark::Gap, 0,
                     QStringLiteral("Sensor silent over %1 s and its allowed missed reports").arg(gap)});
    items.push_back({TLegendMark::ReceiverSilence, 0, QStringLiteral("Receiver heard nothing")});
    items.push_back({TLegendMark::LateHead, 0, QStringLiteral("Not heard yet (late start)")});
    items.push_back({TLegendMark::LostTail, 0, QStringLiteral("Not heard again (lost)")});
    items.push_back({TLegendMark::NeverHeard, 0, QStringLiteral("Expected, never heard")});
    return items;
}

// The legend's items flowed into lines of width: where each item starts,
// and the lines it takes.
struct TLegendFlow {
    std::vector<QPoint> At;
    int Lines = 0;
};

// Each item is two lines of swatch, a third of a line, its text and a line of spacing. An item
// that would pass width starts a new line, unless it already starts one, so a too-wide item
// overflows on a line of its own.
TLegendFlow FlowLegend(const QFontMetrics& metrics, const std::vector<TLegendItem>& items, int width)
{
    const int line = metrics.height();
    const int swatch = 2 * line;
    TLegendFlow flow;
    int x = 0;
    int y = 0;
    // No items take no lines; otherwise counting starts at one.
    flow.Lines = items.empty() ? 0 : 1;
    for (const TLegendItem& item : items) {
        const int itemWidth = swatch + line / 3 + metrics.horizontalAdvance(item.Text) + line;
        if (x > 0 && x + itemWidth > width) {
            x = 0;
            y += line + line / 3;
            ++flow.Lines;
        }
        flow.At.emplace_back(x, y);
        x += itemWidth;
    }
    return flow;
}

} // namespace

QColor TimelineShade(double delivery)
{
    // The shared range starts at 0.15, so delivery 0 is still tinted and delivery 1 is UsualColor.
    // Delivery 0.5 gives 0.575; red is 222 + (8−222)×0.575 ≈ 99.
    const double share = 0.15 + 0.85 * std::clamp(delivery, 0.0, 1.0);
    const auto mix = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return QColor(mix(FewColor.red(), UsualColor.red()), mix(FewColor.green(), UsualColor.green()),
                  mix(FewColor.blue(), UsualColor.blue()));
}

int TimelineLegendHeight(const QFontMetrics& metrics, const TTimeline& timeline, int width)
{
    const int line = metrics.height();
    const TLegendFlow flow = FlowLegend(metrics, LegendItems(timeline), width);
    return flow.Lines * (line + line / 3) + line / 2;
}

// A mark's look, in rect: the legend's swatch and the rows' marks alike.
void PaintTimelineMark(QPainter& painter, const QRectF& rect, TLegendMark mark, double share)
{
    switch (mark) {
    case TLegendMark::Shade:
        painter.fillRect(rect, TimelineShade(share));
        break;
    case TLegendMark::UnknownPeriod:
        painter.fillRect(rect, UnknownPeriodColor);
        break;
    case TLegendMark::Gap:
        // The gap mark is a band a third of the rect's height, centred.
        painter.fillRect(QRectF(rect.left(), rect.center().y() - rect.height() / 6, rect.width(), rect.height() / 3),
                         TimelineGapColor);
        break;
    case TLegendMark::ReceiverSilence:
        painter.fillRect(rect, TimelineSilenceColor);
        break;
    case TLegendMark::LateHead:
        painter.fillRect(rect, QBrush(LateHeadColor, Qt::FDiagPattern));
        break;
    case TLegendMark::LostTail:
        painter.fillRect(rect, QBrush(LostTailColor, Qt::BDiagPattern));
        break;
    case TLegendMark::NeverHeard:
        painter.fillRect(rect, QBrush(NeverHeardColor, Qt::DiagCrossPattern));
        break;
    }
}

void PaintTimelineLegend(QPainter& painter, const QRect& rect, const TTimeline& timeline)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int line = metrics.height();
    const std::vector<TLegendItem> items = LegendItems(timeline);
    const TLegendFlow flow = FlowLegend(metrics, items, rect.width());
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Shifted down a third of a line, the same spacing FlowLegend leaves between lines.
        const QPoint at = rect.topLeft() + flow.At[i] + QPoint(0, line / 3);
        const QRect swatch(at.x(), at.y(), 2 * line, line);
        // White underneath, so hatched brushes show on white whatever lay there before.
        painter.fillRect(swatch, Qt::white);
        PaintTimelineMark(painter, swatch, items[i].Mark, items[i].Share);
        painter.setPen(Qt::gray);
        // Shrunk by one pixel so the outline stays inside the swatch.
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawText(QRect(swatch.right() + line / 3, at.y(), rect.width(), line),
                         Qt::AlignLeft | Qt::AlignVCenter, items[i].Text);
    }
}

