#pragma once

// The main window: the console of an acquisition. The user picks the port
// number of the receiver, starts an acquisition into a record file, watches
// the live log and stops it again; from here a record file is opened in the
// report window and the help is shown.

#include "acquisition/PacketDecoder.h"
#include "records/RecordingState.h"
#include "records/Recorder.h"
#include "support/ui/KestrixDialogs.h"
#include "windows/main/TmMainQuietWatch.h"
#include "windows/main/TmMainReceiver.h"
#include "windows/main/TmMainSurvey.h"

#include <QWidget>

#include <string>
#include <utility>

class QLabel;
class TAsyncSerialPort;
class TLiveView;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class TSpinEdit;

// Received text not yet cut into lines. Lives for the whole run: an
// incomplete line left by one acquisition is completed by the next.
extern TReceiveBuffer ReceiveBuffer;

// The live log never holds more lines than this.
constexpr int MaxLogLines = 10001;

class TfrmMain : public QWidget {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);

    // Decodes every complete line of ReceiveBuffer into the log and the
    // record file. Each record keeps the time its line was received; while
    // the file cannot be written, records wait and the status bar says so.
    void ProcessReceivedData();

    // Records received and not yet in the record file.
    const TRecorder& Recorder() const { return FRecorder; }

    // The receiver and the sensors gone quiet in the test under way.
    TQuietWatch& QuietWatch() { return *FQuietWatch; }
    // The live view of the test's sensors, in a window of its own.
    TLiveView& LiveView() { return *FLiveView; }
    // The status bar's quiet part, the receiver first ("Receiver heard
    // nothing for 2 min; 3 sensors quiet"; "" while nothing is quiet).
    QString QuietStatusText() const { return FQuietWatch->StatusText(); }
    // What the test in progress is doing, for the report window.
    TRecordingState RecordingState() const { return FReceiver.TestState(FRecorder); }
    // Stops the test in progress, as the stop button does; nothing otherwise.
    void StopTest();
    // The clock of received lines, log lines and quiet sensors; tests set
    // their own.
    void SetClock(TClock clock) { FClock = std::move(clock); }

    // Lines in the live log.
    int LogLineCount() const;
    // The status bar's text.
    QString StatusText() const;
    // tm.ini, where support/ui/ProgramFolder.h says.
    std::string SettingsFileName() const;

    // Controls, named as the handlers that use them.
    QPlainTextEdit* memProgress;
    QLabel* Label1;
    TSpinEdit* speComPort;
    // Beside the port number: the receiver picker (Alt+R).
    QPushButton* btnPickReceiver;
    QPushButton* btnStartStop;
    QLabel* lblPortDevice;
    QPushButton* btnAnalyse;
    // On the status bar: the survey details of the file being recorded.
    QPushButton* btnSurveyDetails;
    // On the status bar: the live view (Alt+V).
    QPushButton* btnLiveView;
    QPushButton* btnHelp;
    QPushButton* btnClose;
    QStatusBar* sbStatus;
    QTimer* tmrProcessTick;
    TSaveDialog dlgSave;
    TOpenDialog dlgOpen;

    void FormCreate();
    void speComPortChange();
    void btnStartStopClick();
    void btnAnalyseClick();
    // Shows the report of the record file fileName (a full path) in the
    // report window, modally, as the analyse button does once a file is picked.
    void OpenRecordFile(const std::string& fileName);
    void btnHelpClick();
    // Lists the serial devices present; the one chosen is mapped to the
    // current port number in tm.ini.
    void btnPickReceiverClick();
    // The "Survey details" dialog for the file being recorded; before a
    // test, for the record file the user names (the one the test is to
    // record into).
    void btnSurveyDetailsClick();
    void tmrProcessTickTimer();

    // The serial data module whose port the window opens and reads from
    // now on (its own member, not the global), and whose news about the
    // receiver going away and coming back it follows; called once the data
    // module exists.
    void WatchSerialPort(TAsyncSerialPort* dataModule);

    // Ends the program as closing the window does, but with nobody there to
    // answer (the session ends, the program is told to stop): a test in
    // progress stops after one last attempt to write the records that
    // wait. Returns what could not be written ("" when nothing was lost).
    std::string QuitWithoutAsking();

signals:
    // The window was closed, which ends the program.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // While a test is in progress, asks whether to stop recording and quit
    // (default No); true when the window may close.
    bool ConfirmQuitWhileRecording();
    void StartAcquisition();
    void StopAcquisition();
    void SetStatusText(const QString& text);
    void AddLogLines(const QStringList& lines);
    void DecodeReceivedData();
    // Puts waiting records into the file and shows how that goes.
    void WriteWaitingRecords();
    // One line of the program's own in the log, behind a time stamp.
    void AddLogMessage(const std::string& text);
    void ShowPortDevice();
    void ReceiverLost(const QString& device, const QString& reason);
    void ReceiverBack(const QString& device);
    std::string ReportsFolder() const;
    // The quiet watch: started with a test (the log narrowed for its list),
    // stopped with it (the log given its whole width again), its look at
    // every tick with its lines into the log.
    void StartQuietWatch();
    void StopQuietWatch();
    void CheckQuietSensors();

    QLabel* FStatusLabel = nullptr;
    // Log lines of the decoding under way; they reach the log together.
    QStringList* FLogBatch = nullptr;
    TRecorder FRecorder;
    TClock FClock = [] { return Now(); };
    // The parts of the window: the quiet watch, the receiver with the
    // serial data module, the survey details.
    TQuietWatch* FQuietWatch = nullptr;
    TMainReceiver FReceiver;
    TMainSurvey FSurvey{this};
    TLiveView* FLiveView = nullptr;
};

extern TfrmMain* frmMain;
