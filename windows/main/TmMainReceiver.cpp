// The main window in the field: its quiet watch's look at every tick, the
// state of the test as the report window shows it, the receiver picker.

#include "windows/main/TmMain.h"

#include "acquisition/AsyncDm.h"
#include "acquisition/PortNames.h"
#include "windows/main/ReceiverPicker.h"
#include "windows/main/TmMainQuietWatch.h"
#include "windows/main/LiveView.h"
#include "records/Coverage.h"
#include "support/ui/LocalText.h"
#include "support/ui/SpinEdit.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>

void TfrmMain::StartQuietWatch()
{
    // The watch and the live view both follow the file being recorded.
    FQuietWatch->Start(SettingsFileName(), CoverageFileName());
    FLiveView->Start(CoverageFileName());
    // The log is narrowed to end where the list begins, so the list shown by Start is not covered.
    memProgress->resize(FQuietWatch->lstQuiet->x(), memProgress->height());
}

void TfrmMain::StopQuietWatch()
{
    FQuietWatch->Stop();
    FLiveView->Stop();
    // After the test the list is hidden, and the log takes the full width again.
    memProgress->resize(width(), memProgress->height());
}

QString TfrmMain::QuietStatusText() const
{
    return FQuietWatch->StatusText();
}

void TfrmMain::CheckQuietSensors()
{
    // Outside a test, neither the watch nor the live view is updated.
    if (!IsRecording())
        return;
    // Check runs first, so the live view sees the sensors' state with this look's news included.
    const QStringList lines = FQuietWatch->Check();
    FLiveView->Update(FQuietWatch->Sensors(), DateTimeToRecordSeconds(FClock()));
    if (!lines.isEmpty())
        AddLogLines(lines);
}

TRecordingState TfrmMain::RecordingState() const
{
    TRecordingState state;
    state.Recording = IsRecording();
    if (!state.Recording)
        return state;
    state.FileName = CoverageFileName();
    state.LinesRecorded = FRecorder.WrittenCount();
    // The time of the test's last line, for the report window.
    state.LastLine = FLastLineTime;
    if (FSerialPort != nullptr && FSerialPort->ApdComPort.Lost()) {
        const TComPort& port = FSerialPort->ApdComPort;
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

TReceiverActivity TfrmMain::ReceiverActivity() const
{
    return {FLastLineDevice, FLinesReceived};
}

void TfrmMain::btnPickReceiverClick()
{
    // The picker gets a function instead of a snapshot, so it can ask for the activity at any time
    // while it is open; the port device is shown again only when the picker returns something.
    if (!PickReceiver(this, SettingsFileName(), speComPort->Value(), [this] { return ReceiverActivity(); })
             .empty())
        ShowPortDevice();
}
