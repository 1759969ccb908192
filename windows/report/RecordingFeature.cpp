// The report window while a test is in progress. The window stays modal:
// the technician sees from it what the test is doing (the record file, the
// lines recorded and the time of the last, a lost receiver, failing writes)
// and can stop the test from its File menu, without closing the report.
// Opened on the test's file, the report follows it. Rows of quiet sensors
// are muted only while the file is being written; once the test stops, or
// a followed file stops growing, the line above the table says since when
// and the rows keep their look.

#include "windows/report/RecordingFeature.h"

#include "windows/report/ReportModel.h"

#include "analysis/FollowSettings.h"
#include "analysis/SensorSummaries.h"
#include "records/Coverage.h"
#include "records/QuietSensors.h"
#include "support/DateTimeUtils.h"
#include "support/ui/Application.h"
#include "support/ui/LocalText.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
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

TReportRecording::TReportRecording(TReportHost& host) : FHost(host)
{
    QWidget* window = FHost.Window();
    QMenu* mnuFile = FHost.FileMenu();
    lblRecording = new QLabel(window);
    lblRecording->setObjectName("lblRecording");
    lblRecording->setTextFormat(Qt::PlainText);
    lblRecording->setIndent(4);
    lblRecording->setMargin(2);
    lblRecording->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    lblRecording->hide();
    FHost.AddAboveTable(lblRecording);

    mnuStopAcquisition = new QAction("S&top Acquisition", mnuFile);
    mnuStopAcquisition->setObjectName("mnuStopAcquisition");
    mnuStopAcquisition->setEnabled(false);
    const QList<QAction*> items = mnuFile->actions();
    QAction* first = items.isEmpty() ? nullptr : items.first();
    mnuFile->insertAction(first, mnuStopAcquisition);
    mnuFile->insertSeparator(first);
    QObject::connect(mnuStopAcquisition, &QAction::triggered, window,
                     [this] { RunHandler([this] { StopAcquisition(); }); });
    QObject::connect(mnuFile, &QMenu::aboutToShow, window, [this] { ShowRecordingState(); });

    tmrRecording = new QTimer(window);
    tmrRecording->setObjectName("tmrRecording");
    tmrRecording->setInterval(RecordingIntervalMs);
    QObject::connect(tmrRecording, &QTimer::timeout, window, [this] { ShowRecordingState(); });
    tmrRecording->start();
}

void TReportRecording::ShowRecordingState()
{
    if (!FHost.Window()->isVisible())
        return;
    const TReportTest& test = FHost.Test();
    const TRecordingState state = test.State ? test.State() : TRecordingState{};
    mnuStopAcquisition->setEnabled(state.Recording && test.Stop != nullptr);
    const bool testHere = TestWritesThisFile();
    if (testHere) {
        FTestFile = FHost.RecordFile();
        FTestStoppedAt = 0;
    } else if (FTestFile != FHost.RecordFile()) {
        FTestFile.clear();
        FTestStoppedAt = 0;
    } else if (!FTestFile.empty() && FTestStoppedAt == 0) {
        FTestStoppedAt = FHost.TimeNow();
    }
    QString text;
    if (state.Recording)
        text = FromLocal(RecordingStateText(state));
    else if (FTestStoppedAt != 0)
        text = QStringLiteral("Test stopped at %1").arg(FromLocal(FormatDateTime("hh:nn:ss", FTestStoppedAt)));
    else if (FFileGrew && FHost.Following() && !FileIsBeingWritten())
        text = QStringLiteral("File not growing since %1")
                   .arg(FromLocal(FormatDateTime("hh:nn:ss", FLastGrowth)));
    lblRecording->setVisible(!text.isEmpty());
    // Rows muted while the file was being written take their own look
    // again once it is not.
    if (FRowsMuted != (RecordLinesRead() > 0 && MutesQuietRows()))
        FHost.RefillInView();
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

void TReportRecording::StopAcquisition()
{
    if (FHost.Test().Stop && IsRecording())
        FHost.Test().Stop();
    ShowRecordingState();
}

bool TReportRecording::TestWritesThisFile() const
{
    return IsRecording() && !CoverageFileName().empty() && SameFile(CoverageFileName(), FHost.RecordFile());
}

bool TReportRecording::FileIsBeingWritten() const
{
    if (TestWritesThisFile())
        return true;
    // A test that has stopped writes no more.
    if (!FTestFile.empty() && FTestFile == FHost.RecordFile())
        return false;
    // Grown while shown, and not so long ago that a sensor would have gone
    // quiet since.
    return FFileGrew
           && !IsQuietSilence(DateTimeToRecordSeconds(FHost.TimeNow()) - DateTimeToRecordSeconds(FLastGrowth),
                              ReadQuietSeconds(FHost.SettingsFile()));
}

bool TReportRecording::MutesQuietRows() const
{
    return FHost.Following() && FileIsBeingWritten();
}

std::int32_t TReportRecording::QuietReferenceTime() const
{
    std::int32_t reference = LastRecordTime();
    if (MutesQuietRows())
        reference = std::max(reference, DateTimeToRecordSeconds(FHost.TimeNow()));
    return reference;
}

void TReportRecording::FileChanged()
{
    FFileGrew = true;
    FLastGrowth = FHost.TimeNow();
}

void TReportRecording::MarkRows(TReportModel& model)
{
    // While following a file being written, a sensor is quiet when it has
    // not been heard for a while by the clock; otherwise by the end of the
    // file.
    FRowsMuted = RecordLinesRead() > 0 && MutesQuietRows();
    const std::int32_t reference = QuietReferenceTime();
    const std::int32_t quietSeconds = ReadQuietSeconds(FHost.SettingsFile());
    model.SetQuietReference(FRowsMuted, reference, quietSeconds);
    const TReportSnapshot& snapshot = model.Snapshot();
    FNextQuietTime = std::numeric_limits<std::int64_t>::max();
    for (std::size_t row = 0; row < snapshot.HeardRows(); ++row) {
        const TSensorSummaryRecord* summary = snapshot.Summary(row);
        if (FRowsMuted && summary != nullptr && !SensorIsQuiet(*summary, reference, quietSeconds)) {
            FNextQuietTime = std::min(FNextQuietTime, static_cast<std::int64_t>(summary->LastTime)
                                                          + quietSeconds + 1);
        }
    }
}

bool TReportRecording::RowsOutOfDate() const
{
    return FileIsBeingWritten() && DateTimeToRecordSeconds(FHost.TimeNow()) >= FNextQuietTime;
}
