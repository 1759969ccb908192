// The main window in the field. Its watch over quiet sensors during a
// test: the live log says once when a sensor goes quiet and once when it is
// heard again, and the status bar counts the quiet ones, so that a
// technician sees it with the report window closed. And the state of the
// test as the report window shows it.

#include "windows/main/TmMain.h"

#include "acquisition/AsyncDm.h"
#include "acquisition/PortNames.h"
#include "analysis/GapSettings.h"
#include "analysis/SurveyDetails.h"
#include "windows/main/ReceiverPicker.h"
#include "records/Coverage.h"
#include "support/ui/LocalText.h"
#include "support/ui/SpinEdit.h"

#include <QLabel>

void TfrmMain::ExpectSurveySensors()
{
    // Problems in the details file are told by the dialog that edits it;
    // here only what can be read is taken.
    FQuietSensors.SetExpectedIDs(
        ReadSurveyDetails(SurveyDetailsFileName(CoverageFileName())).ExpectedIDs);
}

void TfrmMain::StartQuietSensors()
{
    ExpectSurveySensors();
    // The threshold of the reports, as it stands when the test starts.
    FQuietSensors.Start(DateTimeToRecordSeconds(FClock()),
                        ReadGapSettings(SettingsFileName()).GapSeconds);
    ShowQuietCount();
}

void TfrmMain::StopQuietSensors()
{
    FQuietSensors.Stop();
    ShowQuietCount();
}

void TfrmMain::NoteHeard(const TCoverageRecord& record, QStringList& logLines)
{
    if (!IsRecording())
        return;
    const std::string text = FQuietSensors.Heard(record.ID, DateTimeToRecordSeconds(record.Time));
    if (text.empty())
        return;
    logLines << FromLocal(FormatDateTime(LogTimeFormat, record.Time) + "," + text);
    ShowQuietCount();
}

void TfrmMain::CheckQuietSensors()
{
    if (!IsRecording())
        return;
    const TDateTime now = FClock();
    QStringList lines;
    for (const std::string& text : FQuietSensors.Check(DateTimeToRecordSeconds(now)))
        lines << FromLocal(FormatDateTime(LogTimeFormat, now) + "," + text);
    if (lines.isEmpty())
        return;
    AddLogLines(lines);
    ShowQuietCount();
}

void TfrmMain::ShowQuietCount()
{
    FQuietLabel->setText(FromLocal(TQuietSensors::StatusText(FQuietSensors.QuietCount())));
}

QString TfrmMain::QuietStatusText() const
{
    return FQuietLabel->text();
}

TRecordingState TfrmMain::RecordingState() const
{
    TRecordingState state;
    state.Recording = IsRecording();
    if (!state.Recording)
        return state;
    state.FileName = CoverageFileName();
    state.LinesRecorded = FRecorder.WrittenCount();
    if (AsyncSerialPort != nullptr && AsyncSerialPort->ApdComPort.Lost()) {
        const TComPort& port = AsyncSerialPort->ApdComPort;
        state.ReceiverLost = "Receiver lost on " + ComPortLabel(port.ComNumber(), port.DeviceName());
    }
    if (FRecorder.Failing())
        state.WritesFailing = FRecorder.FailureStatus();
    return state;
}

void TfrmMain::StopTest()
{
    if (IsRecording())
        StopAcquisition();
}

void TfrmMain::btnPickReceiverClick()
{
    if (!PickReceiver(this, SettingsFileName(), speComPort->Value()).empty())
        ShowPortDevice();
}
