#pragma once

// The receiver as the main window follows it: the serial data module it
// opens and reads from (the window's own, handed over once it exists), the
// lines heard and the device of the last, the time of the test's last line
// for the report window, and the receiver picker.

#include "records/RecordingState.h"
#include "support/DateTimeUtils.h"

#include <string>

class QWidget;
class TAsyncSerialPort;
class TRecorder;
struct TCoverageRecord;
struct TReceiverActivity;

class TMainReceiver {
public:
    // The serial data module from now on.
    void Watch(TAsyncSerialPort* dataModule) { FSerialPort = dataModule; }
    // The data module; only once watched.
    TAsyncSerialPort& SerialPort() const { return *FSerialPort; }

    // A test begins: no line of it heard yet.
    void TestStarted() { FLastLineTime = 0; }
    // A line of the receiver decoded into record; recording: a test is in
    // progress.
    void Heard(const TCoverageRecord& record, bool recording);

    // The device of the last line and the lines received so far, for the
    // receiver picker.
    TReceiverActivity Activity() const;
    // What the test in progress is doing, writing with recorder, for the
    // report window.
    TRecordingState TestState(const TRecorder& recorder) const;
    // The receiver picker over parent for port comNumber; true when the
    // user mapped the port to a device in settingsFile.
    bool Pick(QWidget* parent, const std::string& settingsFile, int comNumber) const;

private:
    TAsyncSerialPort* FSerialPort = nullptr;
    long long FLinesReceived = 0;
    std::string FLastLineDevice;
    // When the test's last line was received (0 before the first).
    TDateTime FLastLineTime = 0;
};
