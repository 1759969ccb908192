#pragma once

// The map window: a survey's sensors on its floor plans. The plan with a
// marker per sensor placed, coloured by verdict, delivery or RSSI margin,
// with the legend beside it; the sensors (and the receiver) not placed in a
// list, placed by dragging them onto the plan; markers moved by dragging,
// taken off with Delete, the last change undone with Ctrl+Z; a switch
// between plans and a plan added from an image file. "Save positions"
// writes the [Map] section of the survey details.

#include "analysis/SurveyMap.h"
#include "analysis/Verdicts.h"
#include "outputs/MapPainting.h"
#include "support/ui/KestrixDialogs.h"

#include <QWidget>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TMapCanvas;

class TfrmMap : public QWidget {
    Q_OBJECT

public:
    explicit TfrmMap(QWidget* parent = nullptr);

    TMapCanvas* Canvas;
    // "Not placed": the receiver, then the sensors, in the table's order.
    QListWidget* lstUnplaced;
    QComboBox* cbxPlan;
    QComboBox* cbxColour;
    QPushButton* btnAddPlan;
    QPushButton* btnUndo;
    QPushButton* btnSave;
    // Why a plan's image is missing; hidden when it is there.
    QLabel* lblMessage;
    QLabel* lblLegend;

    // The map of recordFile's survey to show and edit; what was changed and
    // not saved is given up.
    void SetMap(const std::string& recordFile, const TSurveyMap& map);
    const std::string& RecordFile() const { return FRecordFile; }
    // The sensors of the report in the table's order, and their verdicts.
    void SetSurvey(const std::vector<std::int32_t>& sensors, const TSurveyVerdicts& verdicts,
                   const std::string& timeFormat);
    const TSurveyMap& Map() const { return FMap; }
    bool Modified() const { return FModified; }
    void SetSelectedSensor(std::int32_t sensorID);

    int CurrentPlan() const;
    void ShowPlan(int number);
    void SetColouring(TMapColouring colouring);
    // item (a sensor ID, or MapReceiverItem) placed on the plan shown, or
    // taken off the map; each can be undone.
    void Place(std::int64_t item, double x, double y);
    void Remove(std::int64_t item);
    // The last change taken back; false when there is none.
    bool Undo();
    // A plan of an image file (a full path) added and shown.
    void AddPlan(const std::string& imageFile);
    // Writes the map into the survey details beside the record file; false,
    // after telling why, when it could not.
    bool Save();

signals:
    void SensorClicked(std::int32_t sensorID);
    void Saved();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Change(const TSurveyMap& before);
    void Refresh();
    void FillPlans();
    void FillUnplaced();
    QString TipOf(std::int32_t sensorID) const;
    const TMapPlanImage& ImageOf(int plan);

    std::string FRecordFile;
    TSurveyMap FMap;
    std::vector<TSurveyMap> FUndo;
    bool FModified = false;
    std::vector<std::int32_t> FSensors;
    TSurveyVerdicts FVerdicts;
    std::string FTimeFormat;
    TMapColouring FColouring = TMapColouring::Verdict;
    std::map<int, TMapPlanImage> FImages;
    TOpenDialog FPlanDialog;
};
