// The report window's timeline: "View", "Timeline" opens the reception
// timeline of the record file in a window of its own beside the table, its
// rows in the table's order and its selected sensor the table's current
// one, both ways. It is built again when the table is loaded again (a
// refresh, other settings, a followed file that grew).

#include "windows/report/ReportFeatureList.h"

#include "analysis/GapSettings.h"
#include "analysis/Timeline.h"
#include "outputs/TimelinePainting.h"
#include "support/FileStamp.h"
#include "support/ui/WaitCursor.h"
#include "support/ui/Application.h"
#include "windows/TimelineWindow.h"
#include "windows/report/ReportFeature.h"
#include "windows/report/ReportModel.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QObject>

#include <memory>
#include <vector>

namespace {

class TTimelineFeature final : public TReportFeature {
public:
    explicit TTimelineFeature(TReportHost& host) : FHost(host)
    {
        QAction* item = host.ViewMenu()->addAction("&Timeline");
        item->setObjectName("mnuTimeline");
        item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
        QObject::connect(item, &QAction::triggered, host.Window(), [this] { RunHandler([this] { Show(); }); });
        // The table's current row, however it got there (a click, the keys).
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
            FWindow = new TfrmTimeline(FHost.Window());
            QObject::connect(FWindow->Canvas, &TTimelineCanvas::SensorClicked, FHost.Window(),
                             [this](std::int32_t sensorID) { FHost.SelectSensor(sensorID); });
        }
        FWindow->SetRecordFile(FHost.RecordFile());
        FWindow->show();
        FWindow->raise();
        FWindow->activateWindow();
        FStamp = TFileStamp{};
        Update();
    }

    void Update()
    {
        if (FWindow == nullptr || !FWindow->isVisible())
            return;
        std::vector<std::int32_t> order;
        for (const TSensorSummaryRecord* row : FHost.ReportRows())
            order.push_back(row->SensorID);
        const std::string& file = FHost.RecordFile();
        const TGapSettings settings = CurrentGapSettings();
        const TFileStamp stamp = ReadFileStamp(file);
        if (FWindow->Canvas->Timeline() == nullptr || stamp != FStamp || FFile != file
            || settings != FSettings) {
            TTimelineOptions options;
            // With more sensors than rows, the first ones of the table get them.
            if (order.size() > options.MaxRows)
                options.RowSensors = TimelineRowSensors(order, options);
            auto timeline = std::make_shared<TTimeline>();
            try {
                const TWaitCursor busy;
                BuildTimeline(file, settings, options, *timeline);
            } catch (const ERecordLineError&) {
                // The table has told of the bad line; the timeline shows the
                // lines before it, as the table does.
            }
            FStamp = stamp;
            FFile = file;
            FSettings = settings;
            FWindow->SetRecordFile(file);
            FWindow->Canvas->SetTimeline(std::move(timeline), order);
        } else {
            FWindow->Canvas->SetOrder(order);
        }
        SetJudged();
        FollowTable();
    }

    // The periods judged and the expected sensors never heard, in the
    // table's order.
    void SetJudged()
    {
        const TReportModel& model = FHost.Model();
        std::vector<std::uint32_t> order;
        for (int r = 0; r < model.rowCount(); ++r)
            order.push_back(model.SnapshotRow(r));
        FWindow->Canvas->SetJudged(TimelineViewOf(*FWindow->Canvas->Timeline(), model.Snapshot(), order));
    }

    void FollowTable()
    {
        if (FWindow == nullptr)
            return;
        const QModelIndex current = FHost.Selection()->currentIndex();
        if (current.isValid())
            FWindow->Canvas->SetSelectedSensor(FHost.Model().SensorAt(current.row()));
    }

    TReportHost& FHost;
    TfrmTimeline* FWindow = nullptr;
    // What the open timeline was built from.
    TFileStamp FStamp;
    std::string FFile;
    TGapSettings FSettings;
};

} // namespace

std::unique_ptr<TReportFeature> MakeTimelineFeature(TReportHost& host)
{
    return std::make_unique<TTimelineFeature>(host);
}
