#pragma once

// The marks a painted timeline draws (outputs/TimelinePainting) and the
// legend that names every one of them: the shades of delivery, a period
// not known, a sensor's gap, the receiver's silence, a late start, a lost
// sensor's tail and an expected sensor never heard.

#include "analysis/Timeline.h"

#include <QColor>
#include <QRect>
#include <QRectF>

class QFontMetrics;
class QPainter;

inline const QColor TimelineSilenceColor(90, 90, 90);
inline const QColor TimelineSilenceShade(0, 0, 0, 28);
inline const QColor TimelineGapColor(214, 39, 40);

enum class TLegendMark { Shade, UnknownPeriod, Gap, ReceiverSilence, LateHead, LostTail, NeverHeard };

// The shade of a cell whose sensor delivered delivery (0 to 1) of what its
// period makes expected: all of it darkest; a cell with anything heard is
// never as light as one with nothing.
QColor TimelineShade(double delivery);

// A mark's look in rect (share: the delivery of a Shade).
void PaintTimelineMark(QPainter& painter, const QRectF& rect, TLegendMark mark, double share);

// The legend's height in rect's width for text of metrics, and the legend
// painted into rect.
int TimelineLegendHeight(const QFontMetrics& metrics, const TTimeline& timeline, int width);
void PaintTimelineLegend(QPainter& painter, const QRect& rect, const TTimeline& timeline);
