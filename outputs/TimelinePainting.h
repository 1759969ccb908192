#pragma once

// Painting a reception timeline (analysis/Timeline.h) into a rectangle of
// any paint device: the report window's timeline view, the PNG and PDF
// files of telmora-cli and the window, and the printed page. One row per
// sensor in the order given, time across with local-time ticks, each cell
// shaded by the transmissions heard in it relative to the sensor's usual
// rate, the sensor's gaps as red bars, and on top a strip where the
// receiver heard nothing at all.

#include "analysis/Timeline.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QFontMetrics;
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
    // A line above everything (the record file's name), or nothing.
    QString Title;
};

// Where the parts of a painted timeline lie, for pointing at them.
struct TTimelineLayout {
    QRect Title;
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

// The size of a timeline saved as PNG: wide enough for a day's hours, high
// enough for some 60 rows with labels.
inline constexpr int TimelinePngWidth = 1600;
inline constexpr int TimelinePngHeight = 900;

// A PNG of width x height pixels holding the painted timeline.
std::string TimelinePng(const TTimeline& timeline, const TTimelineView& view, int width,
                        int height);
// The painted timeline on one landscape page of printer (a job of its own);
// raises std::runtime_error naming the printer when the job cannot be
// started or finished. A printer writing a PDF file writes it whole.
void PrintTimeline(QPrinter& printer, const TTimeline& timeline, const TTimelineView& view);
// The same on one landscape page of the PDF file fileName (byte for byte),
// whole or not at all; raises EInOutError naming the file.
void PrintTimelineToPdf(const QPrinter& printer, const TTimeline& timeline,
                        const TTimelineView& view, const std::string& fileName);
