// The report window while a test is in progress. The window stays modal:
// the technician sees from it what the test is doing (the record file, the
// lines recorded, a lost receiver, failing writes) and can stop the test
// from its File menu, without closing the report.

#include "windows/report/TmAnalysis.h"

#include "analysis/SensorSummaries.h"
#include "records/Coverage.h"
#include "support/DateTimeUtils.h"
#include "support/ui/Application.h"
#include "support/ui/LocalText.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// How often the state of the test is looked at: as often as the main
// window takes in the receiver's lines.
constexpr int RecordingIntervalMs = 1000;

bool SameFile(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::equivalent(a, b, error))
        return true;
    // The test's file before its first line: not there yet to compare.
    const fs::path left = fs::absolute(a, error).lexically_normal();
    const fs::path right = fs::absolute(b, error).lexically_normal();
    return !error && left == right;
}

} // namespace

void TdlgAnalysis::SetUpRecordingView()
{
    lblRecording = new QLabel(this);
    lblRecording->setObjectName("lblRecording");
    lblRecording->setTextFormat(Qt::PlainText);
    lblRecording->setIndent(4);
    lblRecording->setMargin(2);
    lblRecording->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    lblRecording->hide();
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->insertWidget(0, lblRecording);

    mnuStopAcquisition = new QAction("S&top Acquisition", mnuFile);
    mnuStopAcquisition->setObjectName("mnuStopAcquisition");
    mnuStopAcquisition->setEnabled(false);
    const QList<QAction*> items = mnuFile->actions();
    QAction* first = items.isEmpty() ? nullptr : items.first();
    mnuFile->insertAction(first, mnuStopAcquisition);
    mnuFile->insertSeparator(first);
    connect(mnuStopAcquisition, &QAction::triggered, this,
            [this] { RunHandler([this] { StopAcquisition(); }); });
    connect(mnuFile, &QMenu::aboutToShow, this, [this] { ShowRecordingState(); });

    tmrRecording = new QTimer(this);
    tmrRecording->setObjectName("tmrRecording");
    tmrRecording->setInterval(RecordingIntervalMs);
    connect(tmrRecording, &QTimer::timeout, this, [this] { ShowRecordingState(); });
    tmrRecording->start();
}

void TdlgAnalysis::ShowRecordingState()
{
    if (!isVisible())
        return;
    const TRecordingState state = RecordingState ? RecordingState() : TRecordingState{};
    mnuStopAcquisition->setEnabled(state.Recording && StopRecording != nullptr);
    lblRecording->setVisible(state.Recording);
    const QString text = FromLocal(RecordingStateText(state));
    if (lblRecording->text() != text) {
        lblRecording->setText(text);
        lblRecording->setToolTip(text);
    }
    // Trouble stands out: the receiver gone or the file not written.
    const bool trouble = !state.ReceiverLost.empty() || !state.WritesFailing.empty();
    lblRecording->setForegroundRole(trouble ? QPalette::BrightText : QPalette::WindowText);
    lblRecording->setBackgroundRole(trouble ? QPalette::Dark : QPalette::Window);
    lblRecording->setAutoFillBackground(trouble);
}

void TdlgAnalysis::StopAcquisition()
{
    if (StopRecording && IsRecording())
        StopRecording();
    ShowRecordingState();
}

bool TdlgAnalysis::FileIsBeingWritten() const
{
    if (FFileGrew)
        return true;
    return IsRecording() && !CoverageFileName().empty()
           && SameFile(CoverageFileName(), RecordFileName);
}

std::int32_t TdlgAnalysis::QuietReferenceTime() const
{
    std::int32_t reference = LastRecordTime();
    if (Following() && FileIsBeingWritten())
        reference = std::max(reference, DateTimeToRecordSeconds(Clock()));
    return reference;
}
