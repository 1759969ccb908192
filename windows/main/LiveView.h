#pragma once

// The live view of a test, in a window of its own that the main window
// owns: every sensor watched as a tile (in ID order), or as a marker on the
// survey's first floor plan when it has one, coloured by the time since it
// was last heard (LiveMarkerShade) and showing its last RSSI; a "Quiet now"
// list with the quiet sensors in red at the top, longest quiet first; the
// receiver's own state in a line of its own above. "Large type" makes it
// readable from a metre away. It is fed from the quiet watch's sensors (the
// one quiet rule) at every tick, and with each record for its RSSI; it
// repaints once per tick whatever the line rate.

#include "analysis/SurveyMap.h"
#include "outputs/MapPainting.h"
#include "records/QuietSensors.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class QCheckBox;
class QLabel;
class QTreeWidget;
struct TCoverageRecord;

// One sensor as the live view shows it.
struct TLiveSensor {
    std::int32_t ID = 0;
    TMarkerShade Shade = TMarkerShade::Grey;
    // Seconds since last heard (since the start when never heard).
    std::int64_t Silence = 0;
    bool EverHeard = false;
    bool Quiet = false;
    // The last RSSI heard; -1 before the first.
    int RSSI = -1;
};

// The board: tiles in ID order, or markers on a plan with the sensors it
// has no place for as tiles below it.
class TLiveBoard : public QWidget {
public:
    explicit TLiveBoard(QWidget* parent = nullptr);
    void SetSensors(const std::vector<TLiveSensor>* sensors) { FSensors = sensors; }
    // A plan to place the sensors on (nullptr: tiles), with the positions.
    void SetPlan(const TMapPlanImage* plan, const TSurveyMap* map, int planNumber);
    void SetLarge(bool large);
    bool Large() const { return FLarge; }
    // Paints the board into rect: the widget's paintEvent, and the
    // benchmark's.
    void PaintBoard(QPainter& painter, const QRect& rect) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintTiles(QPainter& painter, const QRect& rect, const std::vector<TLiveSensor>& sensors) const;

    const std::vector<TLiveSensor>* FSensors = nullptr;
    const TMapPlanImage* FPlan = nullptr;
    const TSurveyMap* FMap = nullptr;
    int FPlanNumber = 0;
    bool FLarge = false;
};

class TLiveView : public QWidget {
    Q_OBJECT

public:
    explicit TLiveView(QWidget* parent = nullptr);

    QLabel* lblReceiver;
    TLiveBoard* Board;
    QTreeWidget* lstQuiet;
    QCheckBox* chkLarge;

    // A test begins recording into recordFile: the plan and positions from
    // its survey details, when there are any.
    void Start(const std::string& recordFile);
    void Stop();
    // A record of the test: its sensor's last RSSI.
    void Heard(const TCoverageRecord& record);
    // The sensors watched at now (record seconds): colours, the quiet list,
    // the receiver's state.
    void Update(const TQuietSensors& sensors, std::int64_t now);

    const std::vector<TLiveSensor>& Sensors() const { return FSensors; }
    // The sensor IDs of the quiet list, top first.
    std::vector<std::int32_t> QuietOrder() const;

private:
    void SetLarge(bool large);

    std::vector<TLiveSensor> FSensors;
    std::unordered_map<std::int32_t, int> FRSSI;
    TSurveyMap FMap;
    TMapPlanImage FPlan;
    bool FHavePlan = false;
};
