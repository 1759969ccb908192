// The receiver as the main window follows it.

#include "windows/main/TmMainReceiver.h"

#include "acquisition/AsyncDm.h"
#include "acquisition/PortNames.h"
#include "records/Coverage.h"
#include "records/Recorder.h"
#include "windows/main/ReceiverPicker.h"

void TMainReceiver::Heard(const TCoverageRecord& record, bool recording)
{
    ++FLinesReceived;
    if (FSerialPort != nullptr)
        FLastLineDevice = FSerialPort->ApdComPort.DeviceName();
    if (recording)
        FLastLineTime = record.Time;
}

TReceiverActivity TMainReceiver::Activity() const
{
    return {FLastLineDevice, FLinesReceived};
}

TRecordingState TMainReceiver::TestState(const TRecorder& recorder) const
{
    TRecordingState state;
    state.Recording = IsRecording();
    if (!state.Recording)
        return state;
    state.FileName = CoverageFileName();
    state.LinesRecorded = recorder.WrittenCount();
    state.LastLine = FLastLineTime;
    if (FSerialPort != nullptr && FSerialPort->ApdComPort.Lost()) {
        const TComPort& port = FSerialPort->ApdComPort;
        state.ReceiverLost = "Receiver lost on " + ComPortLabel(port.ComNumber(), port.DeviceName());
    }
    if (recorder.Failing())
        state.WritesFailing = recorder.FailureStatus();
    return state;
}

bool TMainReceiver::Pick(QWidget* parent, const std::string& settingsFile, int comNumber) const
{
    return !PickReceiver(parent, settingsFile, comNumber, [this] { return Activity(); }).empty();
}
