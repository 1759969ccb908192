/*
 * Draws a site plan with sensor markers and the receiver, and lets the user select, move, drop in,
 * remove, zoom and pan. Positions are fractions from 0 to 1 of the plan: PlanRect maps the fitted
 * rectangle through FZoom and FOffset into widget pixels, PointOf maps a fraction to a pixel, and
 * FractionOf maps a pixel back. A left press on an item starts a drag that shows only through
 * Shown() until release emits ItemPlaced. The canvas never changes the stored scene itself; the
 * owner replaces it through SetScene. Items dragged in from outside carry "receiver" or "sensor
 * <id>" under MapDragFormat and are placed by dropEvent.
 */
#include "windows/MapCanvas.h"

#include "analysis/SurveyDetails.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMimeData>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Zoom is kept between 1 (fitted) and this.
constexpr double MaxZoom = 16;
// Each wheel notch, or each + or - key, multiplies the zoom by this factor.
constexpr double WheelStep = 1.25;
// A press that moves less than this is a click, not a drag.
constexpr double DragDistance = 4;

// Accepts "receiver", or "sensor " followed by an ID from 0 to MaxSensorID. For example, "sensor
// 42" gives 42, while "sensor -1" and "sensor x" are rejected.
bool ReadDragItem(const QMimeData* data, std::int64_t& item)
{
    if (data == nullptr || !data->hasFormat(MapDragFormat))
        return false;
    const QString text = QString::fromLatin1(data->data(MapDragFormat));
    if (text == QLatin1String("receiver")) {
        item = MapReceiverItem;
        return true;
    }
    bool good = false;
    // section(' ', 1) is the text after the first space; the prefix itself is checked on the next
    // line.
    const qint64 id = text.section(' ', 1).toLongLong(&good);
    if (!good || !text.startsWith(QLatin1String("sensor ")) || id < 0 || id > MaxSensorID)
        return false;
    item = id;
    return true;
}

} // namespace

TMapCanvas::TMapCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName("cnvMap");
    setAcceptDrops(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 240);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    setPalette(colours);
}

void TMapCanvas::SetScene(TMapScene scene)
{
    // The selection is kept across a new scene by marking its markers again from FSelected.
    FScene = std::move(scene);
    for (TMapMarker& marker : FScene.Markers)
        marker.Selected = marker.SensorID == FSelected;
    update();
}

void TMapCanvas::SetSelectedSensor(std::int32_t sensorID)
{
    FSelected = sensorID;
    for (TMapMarker& marker : FScene.Markers)
        marker.Selected = marker.SensorID == FSelected;
    update();
}

QRectF TMapCanvas::FittedRect() const
{
    // Without a plan, a 1000 by 750 shape is fitted.
    const QSizeF size = FScene.Plan != nullptr ? FScene.Plan->Size() : QSizeF(1000, 750);
    // Room at the edges for the markers there and their labels.
    const QRectF area = QRectF(rect()).adjusted(24, 24, -64, -24);
    return MapPlanRect(size, area);
}

QRectF TMapCanvas::PlanRect() const
{
    const QRectF fitted = FittedRect();
    // For example, fitted at (24,24) and 400 by 300, with zoom 2 and offset (-100,-50), the plan
    // spans (-76,-26) to (724,574).
    return QRectF(fitted.topLeft() + FOffset, fitted.size() * FZoom);
}

QPointF TMapCanvas::PointOf(double x, double y) const
{
    const QRectF plan = PlanRect();
    return {plan.left() + x * plan.width(), plan.top() + y * plan.height()};
}

QPointF TMapCanvas::FractionOf(const QPointF& point) const
{
    const QRectF plan = PlanRect();
    // Clamping puts a point outside the plan on its nearest edge; an empty plan gives (0,0).
    if (plan.isEmpty())
        return {};
    return {std::clamp((point.x() - plan.left()) / plan.width(), 0.0, 1.0),
            std::clamp((point.y() - plan.top()) / plan.height(), 0.0, 1.0)};
}

double TMapCanvas::MarkerRadius() const
{
    return MapMarkerRadius(FittedRect());
}

std::optional<std::int64_t> TMapCanvas::ItemAt(const QPointF& point) const
{
    // The receiver is hit from 1.4 times this reach.
    const double reach = MarkerRadius() + 3;
    // The last painted is on top.
    for (auto marker = FScene.Markers.rbegin(); marker != FScene.Markers.rend(); ++marker) {
        const QPointF centre = PointOf(marker->X, marker->Y);
        if (std::hypot(centre.x() - point.x(), centre.y() - point.y()) <= reach)
            return marker->SensorID;
    }
    if (FScene.HaveReceiver) {
        const QPointF centre = PointOf(FScene.ReceiverX, FScene.ReceiverY);
        if (std::hypot(centre.x() - point.x(), centre.y() - point.y()) <= reach * 1.4)
            return MapReceiverItem;
    }
    return std::nullopt;
}

// Keeps the plan point under point fixed while the size changes. For example, a point at fraction
// 0.5 of the plan stays under the cursor.
void TMapCanvas::ZoomAt(const QPointF& point, double factor)
{
    const double zoom = std::clamp(FZoom * factor, 1.0, MaxZoom);
    const QRectF plan = PlanRect();
    const QPointF fraction((point.x() - plan.left()) / plan.width(), (point.y() - plan.top()) / plan.height());
    const QSizeF size = FittedRect().size() * zoom;
    const QPointF topLeft(point.x() - fraction.x() * size.width(), point.y() - fraction.y() * size.height());
    FZoom = zoom;
    // Back at zoom 1, the offset is dropped so the plan is exactly fitted again.
    FOffset = zoom == 1 ? QPointF() : topLeft - FittedRect().topLeft();
    update();
}

void TMapCanvas::ResetView()
{
    FZoom = 1;
    FOffset = {};
    update();
}

TMapScene TMapCanvas::Shown() const
{
    TMapScene shown = FScene;
    // The dragged item is moved only once the press has moved at least DragDistance.
    if (!FDragItem || !FDragMoved)
        return shown;
    if (*FDragItem == MapReceiverItem) {
        shown.ReceiverX = FDragFraction.x();
        shown.ReceiverY = FDragFraction.y();
    }
    for (TMapMarker& marker : shown.Markers) {
        if (marker.SensorID == *FDragItem) {
            marker.X = FDragFraction.x();
            marker.Y = FDragFraction.y();
        }
    }
    return shown;
}

void TMapCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintMapPlan(painter, PlanRect(), Shown(), MarkerRadius());
}

void TMapCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // FOffset is in pixels relative to the old fitted rectangle, so a resize returns to the fitted
    // view.
    ResetView();
}

void TMapCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    FLastPoint = event->position();
    FDragMoved = false;
    // A middle press pans; a right press only ends any panning.
    if (event->button() != Qt::LeftButton) {
        FPanning = event->button() == Qt::MiddleButton;
        return;
    }
    FDragItem = ItemAt(event->position());
    if (FDragItem) {
        // Pressing the receiver leaves the sensor selection as it is.
        if (*FDragItem != MapReceiverItem) {
            SetSelectedSensor(static_cast<std::int32_t>(*FDragItem));
            emit SensorClicked(static_cast<std::int32_t>(*FDragItem));
        }
        FDragFraction = FractionOf(event->position());
    } else {
        // A left press on empty plan pans.
        FPanning = true;
    }
}

void TMapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    if (FDragItem) {
        // During a drag FLastPoint stays at the press point, so the distance is measured from the
        // press.
        if (!FDragMoved && std::hypot(point.x() - FLastPoint.x(), point.y() - FLastPoint.y()) < DragDistance)
            return;
        FDragMoved = true;
        FDragFraction = FractionOf(point);
        update();
    } else if (FPanning) {
        // Panning moves the plan only when zoomed in, but the last point is tracked either way.
        if (FZoom > 1) {
            FOffset += point - FLastPoint;
            update();
        }
        FLastPoint = point;
    }
}

void TMapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // A click without movement emits nothing here; the press has already emitted SensorClicked.
    if (FDragItem && FDragMoved) {
        FDragFraction = FractionOf(event->position());
        const std::int64_t item = *FDragItem;
        const QPointF at = FDragFraction;
        // The drag is cleared before the signal, so a handler that repaints or calls SetScene
        // finds no pending drag in Shown().
        FDragItem.reset();
        emit ItemPlaced(item, at.x(), at.y());
    }
    FDragItem.reset();
    FPanning = false;
    update();
}

void TMapCanvas::wheelEvent(QWheelEvent* event)
{
    // Each 120 units is one notch, and integer division drops partial deltas. For example, 240
    // gives 2 steps, a factor of 1.5625.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        ZoomAt(event->position(), std::pow(WheelStep, steps));
    event->accept();
}

void TMapCanvas::keyPressEvent(QKeyEvent* event)
{
    const QPointF centre = QRectF(rect()).center();
    switch (event->key()) {
    case Qt::Key_Delete:
        // Delete asks for removal only when the selected sensor is on the plan; the owner does the
        // removal.
        if (std::any_of(FScene.Markers.begin(), FScene.Markers.end(),
                        [this](const TMapMarker& m) { return m.SensorID == FSelected; }))
            emit ItemRemoved(FSelected);
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomAt(centre, WheelStep); return;
    case Qt::Key_Minus: ZoomAt(centre, 1 / WheelStep); return;
    case Qt::Key_0: ResetView(); return;
    default: QWidget::keyPressEvent(event);
    }
}

bool TMapCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<std::int64_t> item = ItemAt(help->pos());
        if (item && *item != MapReceiverItem && FTip)
            QToolTip::showText(help->globalPos(), FTip(static_cast<std::int32_t>(*item)), this);
        else if (item)
            QToolTip::showText(help->globalPos(), QStringLiteral("Receiver"), this);
        else
            QToolTip::hideText();
        // Every tooltip event is handled here and returns true.
        return true;
    }
    return QWidget::event(event);
}

void TMapCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    std::int64_t item = 0;
    // Entering needs only a readable item; moving and dropping also need the point inside the
    // plan.
    if (ReadDragItem(event->mimeData(), item))
        event->acceptProposedAction();
}

void TMapCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    std::int64_t item = 0;
    if (ReadDragItem(event->mimeData(), item) && PlanRect().contains(event->position()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMapCanvas::dropEvent(QDropEvent* event)
{
    std::int64_t item = 0;
    if (!ReadDragItem(event->mimeData(), item) || !PlanRect().contains(event->position())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drop point becomes plan fractions, and the owner places the item.
    const QPointF at = FractionOf(event->position());
    emit ItemPlaced(item, at.x(), at.y());
}
