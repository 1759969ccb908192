// The report window's map: "View", "Map" opens the survey's floor plans
// with its sensors in a window of its own, coloured by the verdicts of the
// table, its selected sensor the table's current one, both ways. The map
// is read from the survey details when the window opens or the record file
// changes; positions saved there are the map window's to write.

#include "windows/report/ReportFeatureList.h"

#include "analysis/SurveyDetails.h"
#include "support/ui/Application.h"
#include "windows/MapWindow.h"
#include "windows/report/ReportFeature.h"
#include "windows/report/ReportModel.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QObject>

#include <memory>

namespace {

class TMapFeature final : public TReportFeature {
public:
    explicit TMapFeature(TReportHost& host) : FHost(host)
    {
        QAction* item = host.ViewMenu()->addAction("&Map");
        item->setObjectName("mnuMap");
        item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
        QObject::connect(item, &QAction::triggered, host.Window(), [this] { RunHandler([this] { Show(); }); });
        QObject::connect(host.Selection(), &QItemSelectionModel::currentRowChanged, host.Window(),
                         [this] { FollowTable(); });
    }

    void Filled() override { Update(); }

    void Closing() override
    {
        if (FWindow != nullptr)
            FWindow->close();
    }

private:
    void Show()
    {
        if (FWindow == nullptr) {
            FWindow = new TfrmMap(FHost.Window());
            QObject::connect(FWindow, &TfrmMap::SensorClicked, FHost.Window(),
                             [this](std::int32_t sensorID) { FHost.SelectSensor(sensorID); });
        }
        FFile.clear();
        FWindow->show();
        FWindow->raise();
        FWindow->activateWindow();
        Update();
    }

    void Update()
    {
        if (FWindow == nullptr || !FWindow->isVisible())
            return;
        const std::string& file = FHost.RecordFile();
        // Positions being placed stay while the same file is reloaded.
        if (file != FFile) {
            FFile = file;
            FWindow->SetMap(file, ReadSurveyDetails(SurveyDetailsFileName(file)).Map);
        }
        const TReportModel& model = FHost.Model();
        std::vector<std::int32_t> sensors;
        for (const std::uint32_t row : model.Order())
            sensors.push_back(model.Snapshot().Row(row).SensorID);
        FWindow->SetSurvey(sensors, model.Snapshot().Verdicts(), FHost.TimeFormat());
        FollowTable();
    }

    void FollowTable()
    {
        if (FWindow == nullptr)
            return;
        const QModelIndex current = FHost.Selection()->currentIndex();
        if (current.isValid())
            FWindow->SetSelectedSensor(FHost.Model().SensorAt(current.row()));
    }

    TReportHost& FHost;
    TfrmMap* FWindow = nullptr;
    std::string FFile;
};

} // namespace

std::unique_ptr<TReportFeature> MakeMapFeature(TReportHost& host)
{
    return std::make_unique<TMapFeature>(host);
}
