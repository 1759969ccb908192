#include "outputs/TimelinePainting.h"

#include "analysis/ReportTable.h"
#include "outputs/PdfFile.h"
#include "outputs/PrinterSurface.h"
#include "records/Coverage.h"
#include "support/DateTimeUtils.h"
#include "support/Errors.h"
#include "support/ui/LocalText.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

std::int64_t FloorTo(std::int64_t t, std::int64_t step)
{
    const std::int64_t r = t % step;
    return r < 0 ? t - r - step : t - r;
}

// Tick steps of the time axis, the smallest whose labels do not crowd.
constexpr const auto& TickSteps = ReadableTimeSteps;

// Cells are at least this many device pixels wide at 96 dots per inch.
constexpr int MinCellPixels = 6;

const QColor SilenceColor(90, 90, 90);
const QColor SilenceShade(0, 0, 0, 28);
const QColor GapColor(214, 39, 40);
const QColor FewColor(222, 235, 247);
const QColor UsualColor(8, 81, 156);
const QColor OddRowColor(246, 246, 246);
const QColor SelectedRowColor(255, 240, 160);
const QColor GridColor(215, 215, 215);

// A cell at the sensor's usual rate is shaded three quarters of the way to
// the darkest; fewer transmissions lighter, more darker.
QColor Shade(double share)
{
    share = std::clamp(0.75 * share, 0.0, 1.0);
    const auto mix = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return QColor(mix(FewColor.red(), UsualColor.red()), mix(FewColor.green(), UsualColor.green()),
                  mix(FewColor.blue(), UsualColor.blue()));
}

double Scale(QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    return device != nullptr ? std::max(1.0, device->logicalDpiX() / 96.0) : 1.0;
}

void ShownStretch(const TTimeline& timeline, const TTimelineView& view, std::int64_t& from,
                  std::int64_t& to)
{
    if (view.To > view.From) {
        from = view.From;
        to = view.To;
    } else {
        TimelineSpan(timeline, from, to);
    }
}

double XOf(const TTimelineLayout& layout, std::int64_t t)
{
    return layout.Cells.left()
           + static_cast<double>(t - layout.From) * layout.Cells.width()
                 / static_cast<double>(std::max<std::int64_t>(layout.To - layout.From, 1));
}

// The row's transmissions per second over the stretch in which it was heard.
double UsualRate(const TTimeline& timeline, std::size_t row)
{
    const std::size_t first = timeline.FirstHeldBin(row);
    if (first >= timeline.BinCount())
        return 0;
    const std::size_t last = timeline.LastHeldBin(row);
    const double seconds = static_cast<double>(timeline.BinStart(last) - timeline.BinStart(first)
                                               + timeline.BinSeconds());
    return static_cast<double>(timeline.RowTotal(row).Transmissions) / seconds;
}

std::string TickText(std::int64_t t, std::int64_t step, bool dateLine, bool first,
                     const TFormatSettings& settings)
{
    if (!dateLine) {
        if (step >= 86400)
            return RecordTimeToText("dd/mmm", t, settings);
        return RecordTimeToText(step < 60 ? "hh:nn:ss" : "hh:nn", t, settings);
    }
    if (step >= 86400)
        return first || RecordTimeToText("ddmm", t, settings) == "0101"
                   ? RecordTimeToText("yyyy", t, settings)
                   : std::string();
    return first || FloorTo(t, 86400) == t ? RecordTimeToText("dd/mmm/yy", t, settings)
                                           : std::string();
}

} // namespace

void TimelineSpan(const TTimeline& timeline, std::int64_t& from, std::int64_t& to)
{
    from = timeline.FirstTime();
    to = timeline.LastTime() + 1;
    if (timeline.Lines() == 0)
        to = from + 1;
}

std::vector<std::size_t> TimelineRowsFor(const TTimeline& timeline,
                                         const std::vector<std::int32_t>& sensors)
{
    std::vector<std::size_t> rows;
    rows.reserve(sensors.size());
    for (const std::int32_t id : sensors) {
        const std::size_t row = timeline.RowOf(id);
        if (row < timeline.RowCount())
            rows.push_back(row);
    }
    return rows;
}

TTimelineLayout LayoutTimeline(QPainter& painter, const QRect& rect, const TTimeline& timeline,
                               const TTimelineView& view)
{
    return LayoutTimeline(painter.fontMetrics(), Scale(painter), rect, timeline, view);
}

TTimelineLayout LayoutTimeline(const QFontMetrics& metrics, double scale, const QRect& rect,
                               const TTimeline& timeline, const TTimelineView& view)
{
    TTimelineLayout layout;
    const int line = metrics.height();
    const int pad = std::max(2, line / 4);
    int top = rect.top();
    layout.Title = QRect(rect.left(), top, rect.width(), line + pad);
    top = layout.Title.bottom() + 1;
    int labelWidth = metrics.horizontalAdvance(QStringLiteral("Sensor"));
    for (const std::size_t row : view.Rows)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(QString::number(timeline.RowSensor(row))));
    labelWidth += 2 * pad;
    const int cellsLeft = rect.left() + labelWidth;
    const int cellsWidth = std::max(1, rect.right() - pad - cellsLeft);
    layout.Silence = QRect(cellsLeft, top, cellsWidth, std::max(line * 2 / 3, 4));
    top = layout.Silence.bottom() + 1 + pad;
    layout.Axis = QRect(cellsLeft, top, cellsWidth, 2 * line + pad);
    top = layout.Axis.bottom() + 1;
    const int rowsHeight = std::max(1, rect.bottom() - top + 1);
    layout.Labels = QRect(rect.left(), top, labelWidth, rowsHeight);
    layout.Cells = QRect(cellsLeft, top, cellsWidth, rowsHeight);

    layout.FirstRow = std::min(view.FirstRow, view.Rows.size());
    const std::size_t rest = view.Rows.size() - layout.FirstRow;
    if (view.RowHeight > 0) {
        layout.RowHeight = view.RowHeight;
        const std::size_t fit =
            static_cast<std::size_t>((rowsHeight + view.RowHeight - 1) / view.RowHeight);
        layout.RowsShown = std::min(rest, fit);
    } else {
        layout.RowHeight =
            std::max(1, std::min(3 * line, rowsHeight / static_cast<int>(std::max<std::size_t>(rest, 1))));
        layout.RowsShown = std::min(rest, static_cast<std::size_t>(rowsHeight / layout.RowHeight));
    }

    ShownStretch(timeline, view, layout.From, layout.To);
    const int minCell = static_cast<int>(MinCellPixels * scale);
    layout.CellSeconds = TimelineShownBinSeconds(
        layout.To - layout.From, static_cast<std::size_t>(std::max(1, cellsWidth / minCell)),
        std::max<std::int64_t>(timeline.BinSeconds(), 1));
    return layout;
}

void PaintTimeline(QPainter& painter, const QRect& rect, const TTimeline& timeline,
                   const TTimelineView& view)
{
    const TTimelineLayout layout = LayoutTimeline(painter, rect, timeline, view);
    const QFontMetrics metrics = painter.fontMetrics();
    const int line = metrics.height();
    const double scale = Scale(painter);
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, Qt::white);
    painter.setPen(Qt::black);

    // The title, and which rows are shown when not all are.
    if (!view.Title.isEmpty())
        painter.drawText(layout.Title, Qt::AlignLeft | Qt::AlignVCenter, view.Title);
    if (layout.RowsShown < view.Rows.size() && layout.RowsShown > 0)
        painter.drawText(layout.Title, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Sensors %1 to %2 of %3")
                             .arg(layout.FirstRow + 1)
                             .arg(layout.FirstRow + layout.RowsShown)
                             .arg(view.Rows.size()));
    if (timeline.SensorsWithoutRow() > 0)
        painter.drawText(layout.Title, Qt::AlignHCenter | Qt::AlignVCenter,
                         QStringLiteral("%1 more sensors not shown").arg(timeline.SensorsWithoutRow()));

    const auto x = [&layout](std::int64_t t) { return XOf(layout, t); };
    const auto stretchRect = [&](std::int64_t from, std::int64_t to, int y, int height) {
        const double left = std::max(x(from), static_cast<double>(layout.Cells.left()));
        const double right = std::min(x(to), static_cast<double>(layout.Cells.right() + 1));
        const double minWidth = 2 * scale;
        const double width = std::max(right - left, minWidth);
        return QRectF(left, y, width, height);
    };

    // The receiver's silences: a strip on top, and a faint shade down the rows.
    painter.drawText(QRect(rect.left(), layout.Silence.top() - line, layout.Labels.width() - 2,
                           layout.Silence.height() + 2 * line),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Silent"));
    painter.fillRect(layout.Silence, QColor(236, 236, 236));
    const int rowsBottom =
        layout.Cells.top() + static_cast<int>(layout.RowsShown) * layout.RowHeight;
    for (const TTimelineSpan& silence : timeline.Silences()) {
        if (silence.To < layout.From || silence.From >= layout.To)
            continue;
        painter.fillRect(stretchRect(silence.From, silence.To, layout.Silence.top(), layout.Silence.height()),
                         SilenceColor);
        painter.fillRect(stretchRect(silence.From, silence.To, layout.Cells.top(), rowsBottom - layout.Cells.top()),
                         SilenceShade);
    }

    // Rows: background, label, cells, gaps.
    const int labelEvery = std::max(1, (line - 2 + layout.RowHeight - 1) / std::max(1, layout.RowHeight));
    const std::int64_t cell = layout.CellSeconds;
    const std::int64_t firstCell = FloorTo(layout.From, cell);
    for (std::size_t i = 0; i < layout.RowsShown; ++i) {
        const std::size_t position = layout.FirstRow + i;
        const std::size_t row = view.Rows[position];
        const int y = layout.Cells.top() + static_cast<int>(i) * layout.RowHeight;
        const QRect band(rect.left(), y, rect.width(), layout.RowHeight);
        const bool selected = view.HasSelection && timeline.RowSensor(row) == view.SelectedSensor;
        if (selected)
            painter.fillRect(band, SelectedRowColor);
        else if (position % 2 == 1 && layout.RowHeight >= 4)
            painter.fillRect(QRect(layout.Cells.left(), y, layout.Cells.width(), layout.RowHeight), OddRowColor);
        if (selected || position % static_cast<std::size_t>(labelEvery) == 0) {
            QFont font = painter.font();
            font.setBold(selected);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QRect(rect.left(), y + layout.RowHeight / 2 - line, layout.Labels.width() - 4, 2 * line),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(timeline.RowSensor(row)));
            font.setBold(false);
            painter.setFont(font);
        }
        const double usual = UsualRate(timeline, row) * static_cast<double>(cell);
        const int cellHeight = std::max(1, layout.RowHeight - (layout.RowHeight > 3 ? 1 : 0));
        for (std::int64_t start = firstCell; start < layout.To; start += cell) {
            const TTimelineCell heard = timeline.Cells(row, start, start + cell);
            if (heard.Transmissions == 0)
                continue;
            const double left = std::max(x(start), static_cast<double>(layout.Cells.left()));
            const double right = std::min(x(start + cell), static_cast<double>(layout.Cells.right() + 1));
            const double share = usual > 0 ? static_cast<double>(heard.Transmissions) / usual : 1.0;
            painter.fillRect(QRectF(left, y, std::max(right - left, 1.0), cellHeight), Shade(share));
        }
        const int barHeight = std::max(1, layout.RowHeight / 3);
        for (const TTimelineSpan& gap : timeline.Gaps(row)) {
            if (gap.To < layout.From || gap.From >= layout.To)
                continue;
            painter.fillRect(stretchRect(gap.From, gap.To, y + (layout.RowHeight - barHeight) / 2, barHeight),
                             GapColor);
        }
    }

    // The time axis: ticks in local time, a date where the day changes.
    const int tickLabel = metrics.horizontalAdvance(QStringLiteral("00:00:00")) + line;
    const double perSecond =
        layout.Cells.width() / static_cast<double>(std::max<std::int64_t>(layout.To - layout.From, 1));
    std::int64_t step = TickSteps.back();
    for (const std::int64_t s : TickSteps)
        if (s * perSecond >= tickLabel) {
            step = s;
            break;
        }
    while (step * perSecond < tickLabel)
        step *= 2;
    const TFormatSettings settings = LocaleFormatSettings();
    painter.setPen(Qt::black);
    bool firstTick = true;
    for (std::int64_t t = FloorTo(layout.From, step); t < layout.To; t += step) {
        if (t < layout.From)
            continue;
        const int tx = static_cast<int>(std::lround(x(t)));
        painter.setPen(GridColor);
        painter.drawLine(tx, layout.Axis.bottom() - line / 3, tx, rowsBottom);
        painter.setPen(Qt::black);
        const QRect upper(tx - tickLabel, layout.Axis.top(), 2 * tickLabel, line);
        const QRect lower(tx - 2 * tickLabel, layout.Axis.top() + line, 4 * tickLabel, line);
        painter.drawText(upper, Qt::AlignCenter, FromLocal(TickText(t, step, false, firstTick, settings)));
        const std::string date = TickText(t, step, true, firstTick, settings);
        if (!date.empty())
            painter.drawText(lower, Qt::AlignCenter, FromLocal(date));
        firstTick = false;
    }
    painter.setPen(Qt::gray);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(layout.Cells.adjusted(0, 0, -1, 0).intersected(
        QRect(layout.Cells.left(), layout.Cells.top(), layout.Cells.width(),
              std::max(1, rowsBottom - layout.Cells.top()))));
    if (view.Rows.empty()) {
        painter.setPen(Qt::black);
        painter.drawText(layout.Cells, Qt::AlignCenter, QStringLiteral("No transmissions"));
    }
    painter.restore();
}

bool TimelineHitAt(const TTimelineLayout& layout, std::size_t rowCount, QPoint point,
                   TTimelineHit& hit)
{
    if (point.y() < layout.Cells.top() || point.x() < layout.Labels.left()
        || point.x() > layout.Cells.right() || layout.RowHeight <= 0)
        return false;
    const std::size_t position =
        layout.FirstRow + static_cast<std::size_t>((point.y() - layout.Cells.top()) / layout.RowHeight);
    if (position >= rowCount || position >= layout.FirstRow + layout.RowsShown)
        return false;
    hit.RowPosition = position;
    hit.From = hit.To = 0;
    if (point.x() >= layout.Cells.left()) {
        hit.From = FloorTo(TimelineTimeAt(layout, point.x()), layout.CellSeconds);
        hit.To = hit.From + layout.CellSeconds;
    }
    return true;
}

std::int64_t TimelineTimeAt(const TTimelineLayout& layout, int x)
{
    const double share = static_cast<double>(std::clamp(x, layout.Cells.left(), layout.Cells.right() + 1)
                                             - layout.Cells.left())
                         / std::max(1, layout.Cells.width());
    return layout.From + static_cast<std::int64_t>(std::floor(share * static_cast<double>(layout.To - layout.From)));
}

std::string TimelineCellText(const TTimeline& timeline, std::size_t row, std::int64_t from,
                             std::int64_t to)
{
    const TFormatSettings settings = LocaleFormatSettings();
    const std::string format = BuildReportTimeFormat(settings);
    const TTimelineCell cell = timeline.Cells(row, from, to);
    std::string text = "Sensor " + std::to_string(timeline.RowSensor(row)) + "\n"
                       + RecordTimeToText(format, from, settings) + " to "
                       + RecordTimeToText(format, to, settings) + "\nTransmissions heard: "
                       + std::to_string(cell.Transmissions);
    if (cell.Transmissions > 0)
        text += "\nRSSI lowest " + std::to_string(cell.MinRSSI) + ", average "
                + std::to_string(cell.AverageRSSI());
    return text;
}

std::string TimelinePng(const TTimeline& timeline, const TTimelineView& view, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const int margin = 8;
    PaintTimeline(painter, image.rect().adjusted(margin, margin, -margin, -margin), timeline, view);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw EInOutError("The timeline picture could not be encoded", EIO);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {

// The page less a margin of a third of an inch all round.
QRect PageRect(const QPaintDevice& device)
{
    const int margin = device.logicalDpiX() / 3;
    return QRect(0, 0, device.width(), device.height()).adjusted(margin, margin, -margin, -margin);
}

} // namespace

void PrintTimelineToPdf(const QPrinter& printer, const TTimeline& timeline,
                        const TTimelineView& view, const std::string& fileName)
{
    PrintOnePageToPdf(printer, fileName, "The timeline", [&](QPainter& painter, const QPaintDevice& device) {
        PaintTimeline(painter, PageRect(device), timeline, view);
    });
}

void PrintTimeline(QPrinter& printer, const TTimeline& timeline, const TTimelineView& view)
{
    printer.setPageOrientation(QPageLayout::Landscape);
    const std::string file = PrinterOutputFile(printer);
    if (!file.empty()) {
        PrintTimelineToPdf(printer, timeline, view, file);
        return;
    }
    PrintOnePage(printer, QStringLiteral("The timeline"), [&](QPainter& painter) {
        PaintTimeline(painter, PageRect(printer), timeline, view);
    });
}
