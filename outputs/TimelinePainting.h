#pragma once

// Painting a reception timeline (analysis/Timeline.h) into a rectangle of
// any paint device: the report window's timeline view, the PNG and PDF
// files of telmora-cli and the window, the printed pages and the survey
// report's. One labelled row per sensor in the order given, then a row for
// each expected sensor never heard; time across with local-time ticks;
// each cell shaded by the sensor's delivery there (transmissions heard
// against those its period makes expected, TimelineDelivery), its gaps as
// red bars, the time before it was first heard and after it was last heard
// marked when longer than the gap setting; on top a strip where the
// receiver heard nothing at all; below, a legend of every mark.

#include "analysis/ReportSnapshot.h"
#include "analysis/Timeline.h"
#include "analysis/VerdictSettings.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class QFont;
class QFontMetrics;
class QPaintDevice;
class QPainter;
class QPrinter;

// What to paint of a timeline.
struct TTimelineView {
    // The timeline's rows (TTimeline row numbers) from the top, e.g. in the
    // report table's order.
    std::vector<std::size_t> Rows;
    // The stretch of record seconds shown, [From, To); To <= From shows the
    // whole data span.
    std::int64_t From = 0;
    std::int64_t To = 0;
    // The position in Rows of the top row shown, and each row's height in
    // pixels; 0 fits every row from FirstRow into the rectangle.
    std::size_t FirstRow = 0;
    int RowHeight = 0;
    // The sensor highlighted, when HasSelection.
    bool HasSelection = false;
    std::int32_t SelectedSensor = 0;
    // A line above everything (the site, the record file's name), or
    // nothing; with it, a line under it gives the data span and the
    // settings (gap, repeats, cell width).
    QString Title;
    // Expected sensors never heard: rows of their own after Rows.
    std::vector<std::int32_t> NeverHeard;
    // The periods the verdicts judged, by sensor (set in the survey details
    // or inferred from all the sensor's intervals); a sensor not here
    // takes the timeline's own inference (TTimeline::RowPeriod).
    std::unordered_map<std::int32_t, double> Periods;
    // A legend of every mark below the rows.
    bool Legend = true;
    // The silences marked: a sensor's own gap when longer than the
    // timeline's gap setting and than Criteria.GapPeriods of its periods
    // (receiver silences left out); the time before its first transmission
    // and after its last when longer than Criteria.LateSeconds and
    // LostSeconds (and GapPeriods periods).
    TVerdictSettings Criteria;
};

// The rows of view: those of the timeline, then those never heard.
inline std::size_t TimelineViewRowCount(const TTimelineView& view)
{
    return view.Rows.size() + view.NeverHeard.size();
}

// Where the parts of a painted timeline lie, for pointing at them.
struct TTimelineLayout {
    QRect Title;
    QRect Subtitle;
    QRect Legend;
    QRect Silence;
    QRect Axis;
    // The rows' labels and their cells.
    QRect Labels;
    QRect Cells;
    int RowHeight = 0;
    std::size_t FirstRow = 0;
    std::size_t RowsShown = 0;
    // The stretch shown and the width of the shaded cells, in seconds.
    std::int64_t From = 0;
    std::int64_t To = 0;
    std::int64_t CellSeconds = 1;
};

// The data span's ends as a stretch to show ([first, last + 1)).
void TimelineSpan(const TTimeline& timeline, std::int64_t& from, std::int64_t& to);

// The rows of timeline in the order of sensors (IDs without a row left out).
std::vector<std::size_t> TimelineRowsFor(const TTimeline& timeline,
                                         const std::vector<std::int32_t>& sensors);

// The layout PaintTimeline gives in rect; font: the painter's.
TTimelineLayout LayoutTimeline(QPainter& painter, const QRect& rect, const TTimeline& timeline,
                               const TTimelineView& view);
// The same for text of metrics on a device of scale times 96 dots per inch.
TTimelineLayout LayoutTimeline(const QFontMetrics& metrics, double scale, const QRect& rect,
                               const TTimeline& timeline, const TTimelineView& view);

// Paints the timeline into rect, painting only the rows that fit.
void PaintTimeline(QPainter& painter, const QRect& rect, const TTimeline& timeline,
                   const TTimelineView& view);

// The cell under point: the position in view.Rows and the shaded cell's
// stretch; false when the point is on no cell.
struct TTimelineHit {
    std::size_t RowPosition = 0;
    std::int64_t From = 0;
    std::int64_t To = 0;
};
bool TimelineHitAt(const TTimelineLayout& layout, std::size_t rowCount, QPoint point,
                   TTimelineHit& hit);
// The record second at x in the cells (clamped to the stretch shown).
std::int64_t TimelineTimeAt(const TTimelineLayout& layout, int x);

// The tooltip of a cell: sensor, the stretch's start and end, transmissions
// heard, RSSI lowest and average.
std::string TimelineCellText(const TTimeline& timeline, std::size_t row, std::int64_t from,
                             std::int64_t to);

// The view of a report's rows in order (rows of snapshot): the sensors
// heard as the timeline's rows, the expected sensors never heard after
// them, and the periods the verdicts judged.
TTimelineView TimelineViewOf(const TTimeline& timeline, const TReportSnapshot& snapshot,
                             const std::vector<std::uint32_t>& order);

// How many of view's rows from its FirstRow PaintTimeline paints into rect
// with font on device (each at a readable height): the rows of one page.
std::size_t TimelineRowsFitting(const QFont& font, const QPaintDevice& device, const QRect& rect,
                                const TTimeline& timeline, const TTimelineView& view);

// The timeline's title: "Reception timeline: <site> (<record file name>)",
// without a site "Reception timeline: <record file name>".
QString TimelineTitle(const std::string& recordFile, const std::string& site);

// The period the shading judges the row's sensor by: the view's, else the
// timeline's inference; 0 when unknown.
double TimelineRowPeriod(const TTimeline& timeline, const TTimelineView& view, std::size_t row);

// The width of a timeline saved as PNG: wide enough for a day's hours. Its
// height is what its rows need at a readable height, up to
// TimelinePngMaxRows of them (the title then says which are shown).
inline constexpr int TimelinePngWidth = 1600;
inline constexpr std::size_t TimelinePngMaxRows = 600;

// A PNG width pixels wide holding the painted timeline, as tall as its
// rows need.
std::string TimelinePng(const TTimeline& timeline, const TTimelineView& view, int width);

// Paints every row of view from its first, as many pages as they need:
// page(p) is called before each page p > 0 and gives the rectangle to paint
// it in (the first is rect). Returns the pages painted.
std::size_t PaintTimelinePages(QPainter& painter, const QRect& rect, const TTimeline& timeline,
                               const TTimelineView& view, const std::function<QRect(std::size_t)>& page);

// The painted timeline on landscape pages of printer (a job of its own),
// as many as its rows need; raises std::runtime_error naming the printer
// when the job cannot be started or finished. A printer writing a PDF file
// writes it whole.
void PrintTimeline(QPrinter& printer, const TTimeline& timeline, const TTimelineView& view);
// The same on landscape pages of the PDF file fileName (byte for byte),
// whole or not at all; raises EInOutError naming the file.
void PrintTimelineToPdf(const QPrinter& printer, const TTimeline& timeline,
                        const TTimelineView& view, const std::string& fileName);
