#pragma once

// The map window's plan: the plan painted with its markers (MapPainting),
// zoomed with the wheel or the keys + and -, panned by dragging the plan;
// a marker dragged to another place, taken off with Delete, a sensor of the
// list dropped onto the plan. Each change of positions is told; the window
// keeps the map and the undo.

#include "analysis/SurveyMap.h"
#include "outputs/MapPainting.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

// What a drag from the list of sensors not placed carries: "sensor 1001"
// or "receiver".
inline constexpr const char* MapDragFormat = "application/x-telmora-map-item";
// The item of the receiver in a drag; a sensor's is its ID.
inline constexpr std::int64_t MapReceiverItem = -1;

class TMapCanvas : public QWidget {
    Q_OBJECT

public:
    explicit TMapCanvas(QWidget* parent = nullptr);

    // What to paint: the scene (its plan image kept alive by the caller).
    void SetScene(TMapScene scene);
    const TMapScene& Scene() const { return FScene; }
    // The sensor whose marker is ringed; 0 for none.
    void SetSelectedSensor(std::int32_t sensorID);
    std::int32_t SelectedSensor() const { return FSelected; }
    // The lines of a marker's tooltip.
    void SetTipSource(std::function<QString(std::int32_t sensorID)> tip) { FTip = std::move(tip); }

    // The plan's rectangle on the widget as zoomed and panned.
    QRectF PlanRect() const;
    // Where a fraction of the plan stands on the widget, and back.
    QPointF PointOf(double x, double y) const;
    // The sensor whose marker is under point (MapReceiverItem for the
    // receiver), or nothing.
    std::optional<std::int64_t> ItemAt(const QPointF& point) const;

    double Zoom() const { return FZoom; }
    // Zooms by factor about point; 1 to 16 times the fitted plan.
    void ZoomAt(const QPointF& point, double factor);
    void ResetView();

signals:
    // item (a sensor ID or MapReceiverItem) placed at a fraction of the
    // plan: dropped from the list or dragged there.
    void ItemPlaced(std::int64_t item, double x, double y);
    // item's marker taken off the plan (Delete on the selected marker).
    void ItemRemoved(std::int64_t item);
    void SensorClicked(std::int32_t sensorID);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The plan fitted into the widget, before zoom and pan.
    QRectF FittedRect() const;
    double MarkerRadius() const;
    // A point of the widget as fractions of the plan, kept within it.
    QPointF FractionOf(const QPointF& point) const;
    // The scene as painted: a marker being dragged at its new place.
    TMapScene Shown() const;

    TMapScene FScene;
    std::int32_t FSelected = 0;
    std::function<QString(std::int32_t)> FTip;
    double FZoom = 1;
    // The plan's top left as zoomed and panned, less the fitted one's.
    QPointF FOffset;
    // A drag under way: a marker (its item and where it is now) or the plan.
    std::optional<std::int64_t> FDragItem;
    QPointF FDragFraction;
    bool FDragMoved = false;
    bool FPanning = false;
    QPointF FLastPoint;
};
