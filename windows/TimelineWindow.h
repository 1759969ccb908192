#pragma once

// The reception timeline window: the painted timeline of the report's
// record file, one row per sensor in the table's order, zoomed and panned
// on time, its selected sensor kept in step with the report table by the
// report window (windows/report/ReportWindowTimeline.cpp).

#include "outputs/TimelinePainting.h"
#include "support/ui/KestrixDialogs.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPushButton;
class QScrollBar;

// The painted timeline with its pointer and keys: the wheel scrolls the
// rows, Ctrl+wheel zooms on time around the pointer, Shift+wheel and a
// drag pan; + and - zoom, Left and Right pan, Home fits the whole span,
// Up and Down select the row above or below. Only the rows in view are
// painted.
class TTimelineCanvas : public QWidget {
    Q_OBJECT

public:
    explicit TTimelineCanvas(QWidget* parent = nullptr);

    // A new timeline (or the same file grown): the rows in the order of
    // sensors; the stretch shown is kept unless the whole span was shown.
    void SetTimeline(std::shared_ptr<const TTimeline> timeline,
                     const std::vector<std::int32_t>& sensors);
    // The same timeline, its rows in another order.
    void SetOrder(const std::vector<std::int32_t>& sensors);
    // What the verdicts judged, from view (TimelineViewOf): each sensor's
    // period, which the shading judges its delivery by, the criteria of
    // the silences marked, and the expected sensors never heard, rows of
    // their own after the others.
    void SetJudged(const TTimelineView& view);
    const TTimeline* Timeline() const { return FTimeline.get(); }
    const TTimelineView& View() const { return FView; }

    void SetSelectedSensor(std::int32_t sensorID);
    bool HasSelection() const { return FView.HasSelection; }
    std::int32_t SelectedSensor() const { return FView.SelectedSensor; }

    // The stretch shown, in record seconds.
    std::int64_t ShownFrom() const;
    std::int64_t ShownTo() const;
    bool ShowsWholeSpan() const { return FWhole; }
    // Zoom by factor (above 1 shows less) around the record second at.
    void Zoom(double factor, std::int64_t at);
    void ZoomAtCentre(double factor);
    // Moves the stretch by share of its length (negative: earlier).
    void Pan(double share);
    void Fit();

    std::size_t FirstRow() const { return FView.FirstRow; }
    void SetFirstRow(std::size_t row);
    // Rows that fit in the canvas, the last perhaps in part.
    std::size_t RowsInView() const;
    static constexpr int RowPixels = 18;

    // The layout of the last painting, for pointing at it (tests).
    TTimelineLayout CurrentLayout() const;

signals:
    // The user pointed at a sensor's row.
    void SensorClicked(std::int32_t sensorID);
    // The rows in view or their number changed (the scroll bar follows).
    void RowsMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void SetStretch(std::int64_t from, std::int64_t to);
    void SelectRowAt(std::size_t position);
    void EnsureSelectedVisible();

    std::shared_ptr<const TTimeline> FTimeline;
    TTimelineView FView;
    bool FWhole = true;
    int FDragX = -1;
    std::int64_t FDragFrom = 0;
    std::int64_t FDragTo = 0;
};

class TfrmTimeline : public QWidget {
    Q_OBJECT

public:
    explicit TfrmTimeline(QWidget* parent = nullptr);

    TTimelineCanvas* Canvas;
    QScrollBar* sbRows;
    QPushButton* btnZoomIn;
    QPushButton* btnZoomOut;
    QPushButton* btnFit;
    QPushButton* btnPrint;
    QPushButton* btnSavePng;
    QPushButton* btnSavePdf;
    TSaveDialog dlgSave;

    // The record file shown, for the title, the names proposed and the
    // files that must not be written over.
    void SetRecordFile(const std::string& fileName);

    // "Print": the timeline as shown on time, every row, on one landscape
    // page of the application's printer (a PDF file of its own when that
    // printer writes the report's file).
    void Print();
    // "Save PNG", "Save PDF": the same picture to a file the user names.
    void SavePng();
    void SavePdf();

    // What printing and saving paint: the stretch shown, every row.
    TTimelineView PrintedView() const;

private:
    void SyncScrollBar();

    std::string FRecordFile;
};
