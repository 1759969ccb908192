/*
 * Lays out and paints a reception timeline: a title and subtitle, a strip of the receiver's
 * silences, a time axis, one row per sensor with shaded cells and marks, and an optional legend.
 * LayoutTimeline works out every rectangle, the row height and the seconds per cell from font
 * metrics and the device's scale. PaintTimeline lays out first and then draws inside that layout,
 * so TimelineRowsFitting, TimelineHitAt and TimelineTimeAt agree with what is drawn.
 * PaintTimelinePages repaints with FirstRow moved on by the rows each page showed. TimelinePng,
 * PrintTimelineToPdf and PrintTimeline send those pages to a PNG image, a PDF file or a printer.
 */
#include "outputs/TimelinePainting.h"

#include "analysis/ReportTable.h"
#include "outputs/PdfFile.h"
#include "outputs/TimelineLegend.h"
#include "outputs/PrinterSurface.h"
#include "records/Coverage.h"
#include "support/DateTimeUtils.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ui/LocalText.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPagedPaintDevice>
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

// Rounds down to a multiple of step, negative times included: t=125, step=60 gives 120; t=-5 gives
// -60, because C++ % keeps the sign of t. step must be above zero.
std::int64_t FloorTo(std::int64_t t, std::int64_t step)
{
    const std::int64_t r = t % step;
    return r < 0 ? t - r - step : t - r;
}

// Tick steps of the time axis, the smallest whose labels do not crowd.
constexpr const auto& TickSteps = ReadableTimeSteps;

// Cells are at least this many device pixels wide at 96 dots per inch.
constexpr int MinCellPixels = 6;

const QColor OddRowColor(246, 246, 246);
const QColor SelectedRowColor(255, 240, 160);
const QColor GridColor(215, 215, 215);

// Device pixels per pixel at 96 dpi, never below 1, so sizes chosen for a screen grow on a
// printer: 600 dpi gives 6.25.
double Scale(QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    return device != nullptr ? std::max(1.0, device->logicalDpiX() / 96.0) : 1.0;
}

// A view with a non-empty stretch (To after From) zooms to it; otherwise the whole span of the
// timeline is shown.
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

// Maps a time linearly onto the cells: From 0, To 3600, cells at left 100 and 720 wide put t=1800
// at x=460. The divisor is at least 1, so an empty stretch cannot divide by zero.
double XOf(const TTimelineLayout& layout, std::int64_t t)
{
    return layout.Cells.left()
           + static_cast<double>(t - layout.From) * layout.Cells.width()
                 / static_cast<double>(std::max<std::int64_t>(layout.To - layout.From, 1));
}

// Seconds of [from, to) in which the receiver heard nothing at all.
std::int64_t SilenceOverlap(const TTimeline& timeline, std::int64_t from, std::int64_t to)
{
    // Each silence adds its overlap with [from, to), clipped at zero when it lies outside.
    std::int64_t seconds = 0;
    for (const TTimelineSpan& silence : timeline.Silences())
        seconds += std::max<std::int64_t>(0, std::min(to, silence.To) - std::max(from, silence.From));
    return seconds;
}

// The upper label is the time of day, or day and month when ticks are a day or more apart. The
// lower label is a date only on the first tick and where t is a whole multiple of 86400; with day
// steps it is the year, on the first tick and on 1 January.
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

// Half-open [first, last+1). A timeline with no lines gets a stretch one second long, so later
// widths and divisions never meet zero.
void TimelineSpan(const TTimeline& timeline, std::int64_t& from, std::int64_t& to)
{
    from = timeline.FirstTime();
    to = timeline.LastTime() + 1;
    if (timeline.Lines() == 0)
        to = from + 1;
}

// Keeps the order of the IDs given and drops any ID for which RowOf gives a value not below
// RowCount.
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

namespace {

// Span and settings under the title.
QString SubtitleText(const TTimeline& timeline, std::int64_t cellSeconds)
{
    const TFormatSettings settings = LocaleFormatSettings();
    const std::string format = BuildReportTimeFormat(settings);
    QString text;
    if (timeline.Lines() > 0) {
        // The span is split into hours and minutes: 5430 s gives "1 h 30 min".
        const std::int64_t span = timeline.LastTime() - timeline.FirstTime();
        text = QStringLiteral("%1 to %2 (%3 h %4 min)")
                   .arg(FromLocal(RecordTimeToText(format, timeline.FirstTime(), settings)),
                        FromLocal(RecordTimeToText(format, timeline.LastTime(), settings)))
                   .arg(span / 3600)
                   .arg(span % 3600 / 60);
    } else {
        text = QStringLiteral("No records");
    }
    text += QStringLiteral("; gap %1 s; repeats %2; cells of %3 s")
                .arg(timeline.Settings().GapSeconds)
                .arg(timeline.Settings().IgnoreRepeats ? QStringLiteral("ignored") : QStringLiteral("counted"))
                .arg(cellSeconds);
    return text;
}

} // namespace

// Heard sensors become timeline rows in the order given, and unheard ones go to NeverHeard, which
// is drawn after every heard row. Known periods fill Periods, which TimelineRowPeriod prefers to
// the timeline's own.
TTimelineView TimelineViewOf(const TTimeline& timeline, const TReportSnapshot& snapshot,
                             const std::vector<std::uint32_t>& order)
{
    TTimelineView view;
    view.Criteria = snapshot.Settings().Thresholds;
    for (const std::uint32_t r : order) {
        const TReportRow& row = snapshot.Row(r);
        if (!row.Heard()) {
            view.NeverHeard.push_back(row.SensorID);
        } else {
            const std::size_t at = timeline.RowOf(row.SensorID);
            if (at < timeline.RowCount())
                view.Rows.push_back(at);
        }
        const TSurveySensor* judged = snapshot.Judged(r);
        if (judged != nullptr && judged->Period.Known())
            view.Periods[row.SensorID] = judged->Period.Seconds;
    }
    return view;
}

std::size_t TimelineRowsFitting(const QFont& font, const QPaintDevice& device, const QRect& rect,
                                const TTimeline& timeline, const TTimelineView& view)
{
    // RowHeight 0 selects the branch of LayoutTimeline that fits rows to the rect; the scale is
    // worked out as Scale() does.
    TTimelineView page = view;
    page.RowHeight = 0;
    const double scale = std::max(1.0, device.logicalDpiX() / 96.0);
    return LayoutTimeline(QFontMetrics(font, &device), scale, rect, timeline, page).RowsShown;
}

QString TimelineTitle(const std::string& recordFile, const std::string& site)
{
    const QString file = FromLocal(NameOf(recordFile));
    return site.empty() ? QStringLiteral("Reception timeline: %1").arg(file)
                        : QStringLiteral("Reception timeline: %1 (%2)").arg(FromStoredText(site), file);
}

double TimelineRowPeriod(const TTimeline& timeline, const TTimelineView& view, std::size_t row)
{
    const auto set = view.Periods.find(timeline.RowSensor(row));
    // A period from the view counts only when above zero; otherwise the timeline's own period for
    // the row is used.
    return set != view.Periods.end() && set->second > 0 ? set->second : timeline.RowPeriod(row);
}

TTimelineLayout LayoutTimeline(QPainter& painter, const QRect& rect, const TTimeline& timeline,
                               const TTimelineView& view)
{
    return LayoutTimeline(painter.fontMetrics(), Scale(painter), rect, timeline, view);
}

TTimelineLayout LayoutTimeline(const QFontMetrics& metrics, double scale, const QRect& rect,
                               const TTimeline& timeline, const TTimelineView& view)
{
    // Stacks areas from the top: title, subtitle (only when the view has a title), silence strip,
    // a two-line axis, the rows, then the legend. Cells start right of a label column as wide as
    // the widest of "Silent" and every ID, plus padding.
    TTimelineLayout layout;
    const int line = metrics.height();
    const int pad = std::max(2, line / 4);
    int top = rect.top();
    layout.Title = QRect(rect.left(), top, rect.width(), line + pad);
    top = layout.Title.bottom() + 1;
    if (!view.Title.isEmpty()) {
        layout.Subtitle = QRect(rect.left(), top, rect.width(), line + pad);
        top = layout.Subtitle.bottom() + 1;
    }
    int labelWidth = metrics.horizontalAdvance(QStringLiteral("Silent"));
    for (const std::size_t row : view.Rows)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(QString::number(timeline.RowSensor(row))));
    for (const std::int32_t id : view.NeverHeard)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(QString::number(id)));
    labelWidth += 2 * pad;
    const int cellsLeft = rect.left() + labelWidth;
    const int cellsWidth = std::max(1, rect.right() - pad - cellsLeft);
    layout.Silence = QRect(cellsLeft, top, cellsWidth, std::max(line * 2 / 3, 4));
    top = layout.Silence.bottom() + 1 + pad;
    layout.Axis = QRect(cellsLeft, top, cellsWidth, 2 * line + pad);
    top = layout.Axis.bottom() + 1;
    const int legendHeight = view.Legend ? TimelineLegendHeight(metrics, timeline, rect.width()) : 0;
    // The rows get what the legend leaves, and at least one pixel.
    const int rowsHeight = std::max(1, rect.bottom() - legendHeight - top + 1);
    layout.Labels = QRect(rect.left(), top, labelWidth, rowsHeight);
    layout.Cells = QRect(cellsLeft, top, cellsWidth, rowsHeight);

    const std::size_t count = TimelineViewRowCount(view);
    // FirstRow is clamped to the count so that rest cannot wrap around below zero.
    layout.FirstRow = std::min(view.FirstRow, count);
    const std::size_t rest = count - layout.FirstRow;
    if (view.RowHeight > 0) {
        layout.RowHeight = view.RowHeight;
        // A fixed height counts a partly fitting last row as well: rowsHeight 100 and RowHeight 30
        // give 4 rows.
        const std::size_t fit =
            static_cast<std::size_t>((rowsHeight + view.RowHeight - 1) / view.RowHeight);
        layout.RowsShown = std::min(rest, fit);
    } else {
        // Every row high enough for its label: rows that do not fit are
        // left to the next page.
        layout.RowHeight = std::clamp(rowsHeight / static_cast<int>(std::max<std::size_t>(rest, 1)),
                                      line + 2, 2 * line);
        layout.RowsShown = std::min(rest, static_cast<std::size_t>(rowsHeight / layout.RowHeight));
    }
    const int rowsBottom = top + static_cast<int>(layout.RowsShown) * layout.RowHeight;
    // The legend sits just under the last row, but never lower than the bottom less its height, so
    // a short list keeps it close to the rows.
    if (view.Legend)
        layout.Legend = QRect(rect.left(), std::min(rowsBottom, rect.bottom() - legendHeight + 1) + pad,
                              rect.width(), legendHeight);

    ShownStretch(timeline, view, layout.From, layout.To);
    const int minCell = static_cast<int>(MinCellPixels * scale);
    // The number of cells is how many cells of six pixels (scaled) fit in the width, and at least
    // one. The timeline's bin is passed in as at least one second.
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
    const std::size_t count = TimelineViewRowCount(view);
    // save and restore bracket the clip, pen and font changes, so the caller's painter comes back
    // as it was.
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, Qt::white);
    painter.setPen(Qt::black);

    // The title, and which rows are shown when not all are.
    if (!view.Title.isEmpty()) {
        QFont bold = painter.font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.drawText(layout.Title, Qt::AlignLeft | Qt::AlignVCenter, view.Title);
        bold.setBold(false);
        painter.setFont(bold);
        painter.drawText(layout.Subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                         SubtitleText(timeline, layout.CellSeconds));
    }
    QString shown;
    // Names the range only when some rows, but not all, are shown: "Sensors 11 to 20 of 45".
    if (layout.RowsShown < count && layout.RowsShown > 0)
        shown = QStringLiteral("Sensors %1 to %2 of %3")
                    .arg(layout.FirstRow + 1)
                    .arg(layout.FirstRow + layout.RowsShown)
                    .arg(count);
    if (timeline.SensorsWithoutRow() > 0)
        shown += QStringLiteral("%1%2 more sensors not shown")
                     .arg(shown.isEmpty() ? QString() : QStringLiteral("; "))
                     .arg(timeline.SensorsWithoutRow());
    if (!shown.isEmpty())
        painter.drawText(layout.Title, Qt::AlignRight | Qt::AlignVCenter, shown);

    const auto x = [&layout](std::int64_t t) { return XOf(layout, t); };
    // Clipped to the cells and at least two scaled pixels wide, so a short span still shows.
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
        // Silences wholly outside the shown stretch are skipped; one ending exactly at From is
        // still drawn.
        if (silence.To < layout.From || silence.From >= layout.To)
            continue;
        painter.fillRect(stretchRect(silence.From, silence.To, layout.Silence.top(), layout.Silence.height()),
                         TimelineSilenceColor);
        painter.fillRect(stretchRect(silence.From, silence.To, layout.Cells.top(), rowsBottom - layout.Cells.top()),
                         TimelineSilenceShade);
    }

    // Rows: background, label, cells, the late head and lost tail, gaps.
    const std::int64_t cell = layout.CellSeconds;
    const std::int64_t firstCell = FloorTo(layout.From, cell);
    const std::int64_t gapSeconds = timeline.Settings().GapSeconds;
    for (std::size_t i = 0; i < layout.RowsShown; ++i) {
        const std::size_t position = layout.FirstRow + i;
        // A position past the heard rows indexes NeverHeard, at position less the number of heard
        // rows.
        const bool heardRow = position < view.Rows.size();
        const std::size_t row = heardRow ? view.Rows[position] : 0;
        const std::int32_t sensor =
            heardRow ? timeline.RowSensor(row) : view.NeverHeard[position - view.Rows.size()];
        const int y = layout.Cells.top() + static_cast<int>(i) * layout.RowHeight;
        const QRect band(rect.left(), y, rect.width(), layout.RowHeight);
        const bool selected = view.HasSelection && sensor == view.SelectedSensor;
        if (selected)
            painter.fillRect(band, SelectedRowColor);
        else if (position % 2 == 1 && layout.RowHeight >= 4)
            painter.fillRect(QRect(layout.Cells.left(), y, layout.Cells.width(), layout.RowHeight), OddRowColor);
        QFont font = painter.font();
        font.setBold(selected);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(rect.left(), y, layout.Labels.width() - 4, layout.RowHeight),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(sensor));
        font.setBold(false);
        painter.setFont(font);
        // Rows taller than 3 pixels keep a one-pixel gap below their cells.
        const int cellHeight = std::max(1, layout.RowHeight - (layout.RowHeight > 3 ? 1 : 0));
        if (!heardRow) {
            PaintTimelineMark(painter, QRectF(layout.Cells.left(), y, layout.Cells.width(), cellHeight),
                      TLegendMark::NeverHeard, 0);
            continue;
        }
        const double period = TimelineRowPeriod(timeline, view, row);
        // How long the sensor may be silent: GapPeriods periods, or 0 when no period is known.
        const double allowed = period > 0 ? view.Criteria.GapPeriods * period : 0;
        // The sensor's own silences worth marking: gaps longer than it may
        // be silent, the receiver's silences left out. Gaps that follow
        // one another within a bin are held as one: judged by their mean.
        std::vector<TTimelineSpan> quiet;
        for (const TTimelineSpan& gap : timeline.Gaps(row)) {
            // Receiver silence is taken out, and merged gaps are averaged over their Count. Gap
            // 0–600 with silence 100–200 and Count 1 gives 500; with GapSeconds 300 and allowed
            // 120, 500 > 299 marks it.
            const double length = static_cast<double>(gap.To - gap.From - SilenceOverlap(timeline, gap.From, gap.To))
                                  / static_cast<double>(std::max<std::int64_t>(gap.Count, 1));
            if (length > std::max<double>(static_cast<double>(gapSeconds) - 1, allowed))
                quiet.push_back(gap);
        }
        // A cell is quiet only when wholly inside one marked gap or one receiver silence.
        const auto isQuiet = [&](std::int64_t from, std::int64_t to) {
            const auto within = [from, to](const TTimelineSpan& span) { return span.From <= from && to <= span.To; };
            return std::any_of(quiet.begin(), quiet.end(), within)
                   || std::any_of(timeline.Silences().begin(), timeline.Silences().end(), within);
        };
        const std::int64_t first = timeline.FirstHeard(row);
        const std::int64_t last = timeline.LastHeard(row);
        // Cells start at the one holding the first transmission, but not before the shown stretch,
        // and end with the cell holding the last.
        for (std::int64_t start = std::max(firstCell, FloorTo(first, cell)); start < layout.To && start <= last;
             start += cell) {
            const TTimelineCell heard = timeline.Cells(row, start, start + cell);
            // -2 marks an empty cell inside a quiet span. Cells with a negative delivery are
            // skipped when nothing was heard or when it is below -1; the rest of the negative ones
            // get the period-unknown mark.
            const double delivery =
                heard.Transmissions == 0 && isQuiet(start, start + cell)
                    ? -2
                    : TimelineDelivery(timeline, row, start, start + cell, period);
            if (delivery < 0 && (heard.Transmissions == 0 || delivery < -1))
                continue;
            const double left = std::max(x(start), static_cast<double>(layout.Cells.left()));
            const double right = std::min(x(start + cell), static_cast<double>(layout.Cells.right() + 1));
            const QRectF at(left, y, std::max(right - left, 1.0), cellHeight);
            if (delivery < 0)
                PaintTimelineMark(painter, at, TLegendMark::UnknownPeriod, 0);
            else
                PaintTimelineMark(painter, at, TLegendMark::Shade, delivery);
        }
        // A late start is marked from the timeline's start to the first transmission when that
        // wait exceeds both LateSeconds and the allowed silence.
        if (static_cast<double>(first - timeline.FirstTime())
            > std::max<double>(view.Criteria.LateSeconds, allowed))
            PaintTimelineMark(painter, stretchRect(timeline.FirstTime(), first, y, cellHeight),
                              TLegendMark::LateHead, 0);
        // The lost tail runs from the second after the last transmission to the timeline's end, on
        // the same rule with LostSeconds.
        if (static_cast<double>(timeline.LastTime() - last) > std::max<double>(view.Criteria.LostSeconds, allowed))
            PaintTimelineMark(painter, stretchRect(last + 1, timeline.LastTime() + 1, y, cellHeight),
                              TLegendMark::LostTail, 0);
        const int barHeight = std::max(1, layout.RowHeight / 3);
        // Gap bars, a third of the row high and centred, are drawn over the cells.
        for (const TTimelineSpan& gap : quiet) {
            if (gap.To < layout.From || gap.From >= layout.To)
                continue;
            painter.fillRect(stretchRect(gap.From, gap.To, y + (layout.RowHeight - barHeight) / 2, barHeight),
                             TimelineGapColor);
        }
    }

    // The time axis: ticks in local time, a date where the day changes.
    const int tickLabel = metrics.horizontalAdvance(QStringLiteral("00:00:00")) + line;
    // The step is the first in TickSteps whose spacing fits a label plus a line. When none fits,
    // the last is doubled until one does: 0.1 px/s with 60 px labels needs a step of at least 600
    // s.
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
        // The first multiple of step can fall before From; it is skipped.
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
    // The outline is cut off at the last drawn row rather than the full rows area.
    painter.drawRect(layout.Cells.adjusted(0, 0, -1, 0).intersected(
        QRect(layout.Cells.left(), layout.Cells.top(), layout.Cells.width(),
              std::max(1, rowsBottom - layout.Cells.top()))));
    if (count == 0) {
        painter.setPen(Qt::black);
        painter.drawText(layout.Cells, Qt::AlignCenter, QStringLiteral("No transmissions"));
    }
    if (view.Legend)
        PaintTimelineLegend(painter, layout.Legend, timeline);
    painter.restore();
}

std::size_t PaintTimelinePages(QPainter& painter, const QRect& rect, const TTimeline& timeline,
                               const TTimelineView& view, const std::function<QRect(std::size_t)>& page)
{
    // Every page is laid out to fit its rect, starting at FirstRow. page(n) is called only from
    // the second page on; it must begin that page and return its rect.
    TTimelineView pageView = view;
    pageView.RowHeight = 0;
    pageView.FirstRow = 0;
    const std::size_t count = TimelineViewRowCount(view);
    QRect at = rect;
    std::size_t pages = 0;
    do {
        if (pages > 0)
            at = page(pages);
        PaintTimeline(painter, at, timeline, pageView);
        ++pages;
        const std::size_t shown = LayoutTimeline(painter, at, timeline, pageView).RowsShown;
        // A page that shows no rows ends the loop, so a rect too small for one row cannot loop
        // forever.
        if (shown == 0)
            break;
        pageView.FirstRow += shown;
    } while (pageView.FirstRow < count);
    return pages;
}

bool TimelineHitAt(const TTimelineLayout& layout, std::size_t rowCount, QPoint point,
                   TTimelineHit& hit)
{
    // Returns false above the rows, left of the labels, right of the cells, or when rows have no
    // height.
    if (point.y() < layout.Cells.top() || point.x() < layout.Labels.left()
        || point.x() > layout.Cells.right() || layout.RowHeight <= 0)
        return false;
    const std::size_t position =
        layout.FirstRow + static_cast<std::size_t>((point.y() - layout.Cells.top()) / layout.RowHeight);
    if (position >= rowCount || position >= layout.FirstRow + layout.RowsShown)
        return false;
    hit.RowPosition = position;
    hit.From = hit.To = 0;
    // A point on the label leaves From and To at 0, that is the whole row. A point on the cells
    // gives the span of the cell under it.
    if (point.x() >= layout.Cells.left()) {
        hit.From = FloorTo(TimelineTimeAt(layout, point.x()), layout.CellSeconds);
        hit.To = hit.From + layout.CellSeconds;
    }
    return true;
}

std::int64_t TimelineTimeAt(const TTimelineLayout& layout, int x)
{
    // x is clamped to the cells: the left edge gives From, and one past the right edge gives To.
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
    // Lowest and average RSSI are added only when something was heard, since an empty cell has
    // none.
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

std::string TimelinePng(const TTimeline& timeline, const TTimelineView& view, int width)
{
    constexpr int Margin = 8;
    TTimelineView shown = view;
    shown.FirstRow = 0;
    shown.RowHeight = 0;
    // The rows at the height they take when there is room (a label's and
    // a little), the picture as tall as they and the rest need.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter measure(&probe);
    const int line = measure.fontMetrics().height();
    const QRect tall(Margin, Margin, width - 2 * Margin, 1 << 20);
    const TTimelineLayout free = LayoutTimeline(measure, tall, timeline, shown);
    measure.end();
    // At most TimelinePngMaxRows rows, each a line plus 4 pixels, and room for at least one. The
    // height is header, rows, legend and margins.
    const std::size_t rows = std::min(TimelineViewRowCount(view), TimelinePngMaxRows);
    const int rowHeight = line + 4;
    const int legend = free.Legend.isNull() ? 0 : free.Legend.height() + std::max(2, line / 4);
    const int height = (free.Cells.top() - Margin) + static_cast<int>(std::max<std::size_t>(rows, 1)) * rowHeight
                       + legend + 2 * Margin + 1;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    shown.RowHeight = rowHeight;
    PaintTimeline(painter, image.rect().adjusted(Margin, Margin, -Margin, -Margin), timeline, shown);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding throws EInOutError with EIO rather than returning empty bytes.
    if (!image.save(&buffer, "PNG"))
        throw EInOutError("The timeline picture could not be encoded", EIO);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {

// The page less a margin of a third of an inch all round.
QRect PageRect(const QPaintDevice& device)
{
    // A third of an inch in device pixels: 400 at 1200 dpi.
    const int margin = device.logicalDpiX() / 3;
    return QRect(0, 0, device.width(), device.height()).adjusted(margin, margin, -margin, -margin);
}

} // namespace

void PrintTimelineToPdf(const QPrinter& printer, const TTimeline& timeline,
                        const TTimelineView& view, const std::string& fileName)
{
    PrintOnePageToPdf(printer, fileName, "The timeline", [&](QPainter& painter, const QPaintDevice& device) {
        // Only a paged device can begin a new page; on any other device later pages are painted
        // over the first.
        auto* pages = dynamic_cast<QPagedPaintDevice*>(painter.device());
        PaintTimelinePages(painter, PageRect(device), timeline, view, [&](std::size_t) {
            if (pages != nullptr)
                pages->newPage();
            return PageRect(device);
        });
    });
}

void PrintTimeline(QPrinter& printer, const TTimeline& timeline, const TTimelineView& view)
{
    // Landscape is set before the output file is read, so the PDF path gets landscape too. A
    // printer with an output file goes through the PDF path.
    printer.setPageOrientation(QPageLayout::Landscape);
    const std::string file = PrinterOutputFile(printer);
    if (!file.empty()) {
        PrintTimelineToPdf(printer, timeline, view, file);
        return;
    }
    PrintOnePage(printer, QStringLiteral("The timeline"), [&](QPainter& painter) {
        PaintTimelinePages(painter, PageRect(printer), timeline, view, [&](std::size_t) {
            printer.newPage();
            return PageRect(printer);
        });
    });
}
