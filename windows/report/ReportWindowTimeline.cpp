// The report window's timeline: "View", "Timeline" opens the reception
// timeline of the record file in a window of its own beside the table, its
// rows in the table's order and its selected sensor kept in step with the
// table's highlighted row, both ways. It is built again when the table is
// loaded again (a refresh, other settings, a followed file that grew).

#include "windows/report/TmAnalysis.h"

#include "analysis/SensorSummaries.h"
#include "analysis/Timeline.h"
#include "windows/TimelineWindow.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ui/Application.h"
#include "support/ui/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>

#include <memory>

namespace {

// Keys move the table's highlight without a signal: after each, the
// timeline is told.
class TGridKeyWatch : public QObject {
public:
    explicit TGridKeyWatch(TdlgAnalysis* owner) : QObject(owner), FOwner(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease)
            FOwner->TimelineFollowsTable();
        return QObject::eventFilter(watched, event);
    }

private:
    TdlgAnalysis* FOwner;
};

} // namespace

void TdlgAnalysis::SetUpTimeline()
{
    mnuTimeline = mnuView->addAction("&Timeline");
    mnuTimeline->setObjectName("mnuTimeline");
    mnuTimeline->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(mnuTimeline, &QAction::triggered, this, [this] { RunHandler([this] { ShowTimeline(); }); });
    // A click on a row selected its sensor (grdReportMouseDown ran first).
    connect(grdReport, &TStringGrid::MouseDown, this, [this] { TimelineFollowsTable(); });
    grdReport->installEventFilter(new TGridKeyWatch(this));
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
    std::int32_t sensorID = 0;
    if (grdReport->Row() > 0 && TryStrToInt(grdReport->Cell(0, grdReport->Row()), sensorID))
        frmTimeline->Canvas->SetSelectedSensor(sensorID);
}

void TdlgAnalysis::TableFollowsTimeline(std::int32_t sensorID)
{
    const std::string id = std::to_string(sensorID);
    for (int row = 1; row < grdReport->RowCount(); ++row) {
        if (grdReport->Cell(0, row) == id) {
            grdReport->SetRow(row);
            SelectedSensorID = sensorID;
            FSensorClicked = true;
            return;
        }
    }
}
