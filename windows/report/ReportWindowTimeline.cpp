// The report window's timeline: "View", "Timeline" opens the reception
// timeline of the record file in a window of its own beside the table, its
// rows in the table's order and its selected sensor kept in step with the
// table's highlighted row, both ways. It is built again when the table is
// loaded again (a refresh, other settings, a followed file that grew).

#include "windows/report/TmAnalysis.h"

#include "windows/report/ReportModel.h"
#include "analysis/SensorSummaries.h"
#include "analysis/Timeline.h"
#include "windows/TimelineWindow.h"
#include "support/ui/Application.h"
#include "support/ui/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>

#include <memory>

void TdlgAnalysis::SetUpTimeline()
{
    mnuTimeline = mnuView->addAction("&Timeline");
    mnuTimeline->setObjectName("mnuTimeline");
    mnuTimeline->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(mnuTimeline, &QAction::triggered, this, [this] { RunHandler([this] { ShowTimeline(); }); });
    // The table's current row, however it got there (a click, the keys).
    connect(Selection(), &QItemSelectionModel::currentRowChanged, this, [this] { TimelineFollowsTable(); });
}

void TdlgAnalysis::ShowTimeline()
{
    if (frmTimeline == nullptr) {
        frmTimeline = new TfrmTimeline(this);
        connect(frmTimeline->Canvas, &TTimelineCanvas::SensorClicked, this,
                [this](std::int32_t sensorID) { TableFollowsTimeline(sensorID); });
    }
    frmTimeline->SetRecordFile(RecordFileName);
    frmTimeline->show();
    frmTimeline->raise();
    frmTimeline->activateWindow();
    FTimelineStamp = TFileStamp{};
    UpdateTimeline();
}

void TdlgAnalysis::UpdateTimeline()
{
    if (frmTimeline == nullptr || !frmTimeline->isVisible())
        return;
    std::vector<std::int32_t> order;
    for (const TSensorSummaryRecord* row : ReportRows())
        order.push_back(row->SensorID);
    const TGapSettings settings{GapSeconds, IgnoreRepeatedSignals};
    const TFileStamp stamp = ReadFileStamp(RecordFileName);
    if (frmTimeline->Canvas->Timeline() == nullptr || stamp != FTimelineStamp
        || FTimelineFile != RecordFileName || settings.GapSeconds != FTimelineSettings.GapSeconds
        || settings.IgnoreRepeats != FTimelineSettings.IgnoreRepeats) {
        TTimelineOptions options;
        // With more sensors than rows, the first ones of the table get them.
        if (order.size() > options.MaxRows)
            options.RowSensors.assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(options.MaxRows));
        auto timeline = std::make_shared<TTimeline>();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            BuildTimeline(RecordFileName, settings, options, *timeline);
        } catch (const ERecordLineError&) {
            // The table has told of the bad line; the timeline shows the
            // lines before it, as the table does.
        }
        QApplication::restoreOverrideCursor();
        FTimelineStamp = stamp;
        FTimelineFile = RecordFileName;
        FTimelineSettings = settings;
        frmTimeline->SetRecordFile(RecordFileName);
        frmTimeline->Canvas->SetTimeline(std::move(timeline), order);
    } else {
        frmTimeline->Canvas->SetOrder(order);
    }
    TimelineFollowsTable();
}

void TdlgAnalysis::TimelineFollowsTable()
{
    if (frmTimeline == nullptr)
        return;
    const QModelIndex current = Selection()->currentIndex();
    if (current.isValid())
        frmTimeline->Canvas->SetSelectedSensor(Model().SensorAt(current.row()));
}

void TdlgAnalysis::TableFollowsTimeline(std::int32_t sensorID)
{
    const int row = Model().RowOfSensor(sensorID);
    if (row < 0)
        return;
    grdReport->SetRow(row + 1);
    SelectedSensorID = sensorID;
    FSensorClicked = true;
}
