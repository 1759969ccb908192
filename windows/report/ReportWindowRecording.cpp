// The report window while a test is in progress. The window stays modal:
// the technician sees from it what the test is doing (the record file, the
// lines recorded and the time of the last, a lost receiver, failing writes)
// and can stop the test from its File menu, without closing the report.
// Opened on the test's file, the report follows it. Rows of quiet sensors
// are muted only while the file is being written; once the test stops, or
// a followed file stops growing, the line above the table says since when
// and the rows keep their look.

#include "windows/report/TmAnalysis.h"

#include "analysis/FollowSettings.h"
#include "analysis/SensorSummaries.h"
#include "records/Coverage.h"
#include "records/QuietSensors.h"
#include "support/DateTimeUtils.h"
#include "support/ui/Application.h"
#include "support/ui/LocalText.h"
#include "support/ui/StringGrid.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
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
    const bool testHere = TestWritesThisFile();
    if (testHere) {
        FTestFile = RecordFileName;
        FTestStoppedAt = 0;
    } else if (FTestFile != RecordFileName) {
        FTestFile.clear();
        FTestStoppedAt = 0;
    } else if (!FTestFile.empty() && FTestStoppedAt == 0) {
        FTestStoppedAt = Clock();
    }
    QString text;
    if (state.Recording)
        text = FromLocal(RecordingStateText(state));
    else if (FTestStoppedAt != 0)
        text = QStringLiteral("Test stopped at %1").arg(FromLocal(FormatDateTime("hh:nn:ss", FTestStoppedAt)));
    else if (FFileGrew && Following() && !FileIsBeingWritten())
        text = QStringLiteral("File not growing since %1")
                   .arg(FromLocal(FormatDateTime("hh:nn:ss", FLastGrowth)));
    lblRecording->setVisible(!text.isEmpty());
    // Rows muted while the file was being written take their own look
    // again once it is not.
    if (FRowsMuted != (RecordLinesRead() > 0 && MutesQuietRows()) && FLoadState == TLoadState::Idle
        && FFollowError.empty()) {
        const int top = grdReport->TopRow();
        const int left = grdReport->LeftCol();
        FillReportGrid(FSortColumn, FSortAscending);
        grdReport->SetTopRow(top);
        grdReport->SetLeftCol(left);
    }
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

bool TdlgAnalysis::TestWritesThisFile() const
{
    return IsRecording() && !CoverageFileName().empty() && SameFile(CoverageFileName(), RecordFileName);
}

bool TdlgAnalysis::FileIsBeingWritten() const
{
    if (TestWritesThisFile())
        return true;
    // A test that has stopped writes no more.
    if (!FTestFile.empty() && FTestFile == RecordFileName)
        return false;
    // Grown while shown, and not so long ago that a sensor would have gone
    // quiet since.
    return FFileGrew
           && !IsQuietSilence(DateTimeToRecordSeconds(Clock()) - DateTimeToRecordSeconds(FLastGrowth),
                              ReadQuietSeconds(SettingsFileName));
}

bool TdlgAnalysis::MutesQuietRows() const
{
    return Following() && FileIsBeingWritten();
}

std::int32_t TdlgAnalysis::QuietReferenceTime() const
{
    std::int32_t reference = LastRecordTime();
    if (MutesQuietRows())
        reference = std::max(reference, DateTimeToRecordSeconds(Clock()));
    return reference;
}

void TdlgAnalysis::NoteFileGrew()
{
    FFileGrew = true;
    FLastGrowth = Clock();
}

void TdlgAnalysis::FollowTheTest()
{
    if (!TestWritesThisFile() || mnuFollow->isChecked())
        return;
    // For this opening only: the stored choice stays as the user made it.
    const QSignalBlocker quiet(mnuFollow);
    mnuFollow->setChecked(true);
}
