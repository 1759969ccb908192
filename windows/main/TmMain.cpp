#include "windows/main/TmMain.h"

#include "acquisition/AsyncDm.h"
#include "acquisition/PacketDecoder.h"
#include "acquisition/PortNames.h"
#include "acquisition/ReceiverLine.h"
#include "windows/report/TmAnalysis.h"
#include "windows/main/LiveView.h"
#include "support/ui/ProgramFolder.h"
#include "records/Coverage.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ProductInfo.h"
#include "support/ui/Application.h"
#include "support/ui/HelpViewer.h"
#include "support/ui/ElidedText.h"
#include "support/ui/LocalText.h"
#include "support/ui/RecordFileDrops.h"
#include "support/ui/SpinEdit.h"

#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

TReceiveBuffer ReceiveBuffer;
TfrmMain* frmMain = nullptr;

namespace {

const QString StartCaption = "Start Acquisition";
const QString StopCaption = "Stop Acquisition";
const QString IdleStatus = "No Test in Progress";
const QString RecordingStatus = "Test in Progress - Writing to File ";

// During a test the log gives the right of its width to the quiet list.
constexpr int QuietListLeft = 566;

} // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint),
      dlgSave(this),
      dlgOpen(this),
      FRecorder([this] { return FClock(); },
                [this](const std::string& line) {
                    if (FLogBatch != nullptr)
                        FLogBatch->append(FromLocal(line));
                    else
                        AddLogLines({FromLocal(line)});
                })
{
    setObjectName("frmMain");
    setFixedSize(718, 387);
    move(184, 178);
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);

    memProgress = new QPlainTextEdit(this);
    memProgress->setObjectName("memProgress");
    memProgress->setGeometry(0, 0, 718, 325);
    memProgress->setReadOnly(true);
    memProgress->setLineWrapMode(QPlainTextEdit::NoWrap);
    memProgress->setMaximumBlockCount(MaxLogLines);
    memProgress->setUndoRedoEnabled(false);
    QFont logFont("Courier");
    logFont.setStyleHint(QFont::Monospace);
    logFont.setFixedPitch(true);
    logFont.setPixelSize(11);
    memProgress->setFont(logFont);

    Label1 = new QLabel("Comms Port:", this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 334, 70, 22);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    speComPort = new TSpinEdit(MinPortNumber, MaxPortNumber, DefaultPortNumber, this);
    speComPort->setObjectName("speComPort");
    // Wide enough for the three digits of the highest port number.
    speComPort->setGeometry(80, 334, std::max(41, speComPort->sizeHint().width()), 22);
    Label1->setBuddy(speComPort);

    // In the room between the port number and the start button.
    btnPickReceiver = new QPushButton("...", this);
    btnPickReceiver->setObjectName("btnPickReceiver");
    const int pickerLeft = speComPort->geometry().right() + 3;
    btnPickReceiver->setGeometry(pickerLeft, 334, std::max(20, 156 - 3 - pickerLeft), 22);
    btnPickReceiver->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R));
    btnPickReceiver->setToolTip("Choose the receiver from the serial devices present (Alt+R)");
    btnPickReceiver->setAccessibleName("Choose receiver");

    btnStartStop = new QPushButton(StartCaption, this);
    btnStartStop->setObjectName("btnStartStop");
    btnStartStop->setGeometry(156, 334, 100, 25);

    // Which device the port number opens, in the free space right of the
    // start button.
    lblPortDevice = new QLabel(this);
    lblPortDevice->setObjectName("lblPortDevice");
    lblPortDevice->setGeometry(264, 334, 148, 25);
    lblPortDevice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    btnAnalyse = new QPushButton("Analyse record", this);
    btnAnalyse->setObjectName("btnAnalyse");
    btnAnalyse->setGeometry(418, 334, 100, 25);

    btnHelp = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), "&Help", this);
    btnHelp->setObjectName("btnHelp");
    btnHelp->setGeometry(562, 334, 65, 25);

    btnClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), "&Close", this);
    btnClose->setObjectName("btnClose");
    btnClose->setGeometry(636, 334, 65, 25);

    sbStatus = new QStatusBar(this);
    sbStatus->setObjectName("sbStatus");
    sbStatus->setGeometry(0, 368, 718, 19);
    sbStatus->setSizeGripEnabled(false);
    FStatusLabel = new QLabel(sbStatus);
    sbStatus->addWidget(FStatusLabel, 1);
    // The quiet watch: its state first on the status bar, its list beside
    // the log during a test.
    FQuietWatch = new TQuietWatch(this, memProgress, [this] { return FClock(); });
    sbStatus->insertWidget(0, FQuietWatch->lblQuiet);
    FQuietWatch->lstQuiet->setGeometry(QuietListLeft, 0, 718 - QuietListLeft, 325);
    btnSurveyDetails = new QPushButton("Survey &details...", sbStatus);
    btnSurveyDetails->setObjectName("btnSurveyDetails");
    btnSurveyDetails->setFlat(true);
    sbStatus->addPermanentWidget(btnSurveyDetails);
    FLiveView = new TLiveView(this);
    btnLiveView = new QPushButton("Li&ve view", sbStatus);
    btnLiveView->setObjectName("btnLiveView");
    btnLiveView->setFlat(true);
    sbStatus->addPermanentWidget(btnLiveView);
    connect(btnLiveView, &QPushButton::clicked, FLiveView, [this] { FLiveView->show(); FLiveView->raise(); });

    setTabOrder(btnStartStop, memProgress);
    setTabOrder(memProgress, FQuietWatch->lstQuiet);
    setTabOrder(FQuietWatch->lstQuiet, speComPort);
    setTabOrder(speComPort, btnPickReceiver);
    setTabOrder(btnPickReceiver, btnClose);
    setTabOrder(btnClose, btnAnalyse);
    setTabOrder(btnAnalyse, btnHelp);
    btnStartStop->setFocus();

    tmrProcessTick = new QTimer(this);
    tmrProcessTick->setObjectName("tmrProcessTick");
    tmrProcessTick->setInterval(1000);

    // Errors of a handler end that handler and are shown by the standard
    // error report; the program goes on.
    connect(speComPort, &TSpinEdit::Changed, this, [this] { RunHandler([this] { speComPortChange(); }); });
    connect(btnStartStop, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnStartStopClick(); }); });
    connect(btnAnalyse, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnAnalyseClick(); }); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { RunHandler([this] { btnHelpClick(); }); });
    connect(btnPickReceiver, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnPickReceiverClick(); }); });
    connect(btnSurveyDetails, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnSurveyDetailsClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(tmrProcessTick, &QTimer::timeout, this,
            [this] { RunHandler([this] { tmrProcessTickTimer(); }); });

    // F1 shows the window's help topic; Ctrl+Q quits as the close button does.
    auto* helpKey = new QShortcut(QKeySequence::HelpContents, this);
    connect(helpKey, &QShortcut::activated, this, [this] { RunHandler([this] { btnHelpClick(); }); });
    auto* quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quitKey, &QShortcut::activated, this, &QWidget::close);

    new TRecordFileDrops(this, [this](const std::string& fileName) {
        RunHandler([&] { OpenRecordFile(fileName); });
    });

    FormCreate();
    tmrProcessTick->start();
}

void TfrmMain::FormCreate()
{
    SetStatusText(IdleStatus);
    SetApplicationHelpFile(HelpFilePath());
    {
        // Showing the stored number is no change of the user's: nothing to save.
        const QSignalBlocker quiet(speComPort);
        speComPort->SetValue(ReadPortNumber(SettingsFileName()));
    }
    ShowPortDevice();
    setWindowTitle(QString::fromUtf8(DefaultApplicationTitle));
}

std::string TfrmMain::SettingsFileName() const
{
    return SettingsFilePath();
}

std::string TfrmMain::ReportsFolder() const
{
    return RecordsFolder();
}

void TfrmMain::speComPortChange()
{
    ShowPortDevice();
    WritePortNumber(SettingsFileName(), speComPort->Value());
}

void TfrmMain::ShowPortDevice()
{
    const int number = speComPort->Value();
    const std::string device = ComPortDeviceName(SettingsFileName(), number);
    const QString full = FromLocal(device);
    lblPortDevice->setText(
        QFontMetrics(lblPortDevice->font()).elidedText(full, Qt::ElideMiddle, lblPortDevice->width()));
    lblPortDevice->setToolTip(QString("Port %1 opens %2").arg(number).arg(full));
}

void TfrmMain::btnStartStopClick()
{
    if (IsRecording())
        StopAcquisition();
    else
        StartAcquisition();
}

void TfrmMain::StopAcquisition()
{
    // Records still waiting get a last chance; what cannot be written is
    // said in the log and in a box.
    const std::string lost = FRecorder.Finish();
    SetRecording(false);
    StopQuietWatch();
    tmrProcessTick->stop();
    btnStartStop->setText(StartCaption);
    SetStatusText("");
    if (!lost.empty())
        ShowErrorReport(lost);
}

void TfrmMain::StartAcquisition()
{
    const std::string reports = ReportsFolder();
    // A failure is left to the dialog, which then opens where it likes.
    ForceDirectories(reports);
    std::string fileName;
    std::string folder = reports;
    FSurvey.ProposeRecordFile(folder, fileName);
    if (!ExecuteSaveDialog(dlgSave, RecordFileDialogExtension, folder, fileName, {ofOverwritePrompt},
                           "Enter Coverage Report Filename", RecordFileFilter))
        return;
    FSurvey.CarryInto(fileName);

    // The receiver first: a port that cannot be opened ends the start
    // here, before the chosen file, the log or the status are touched.
    FReceiver.SerialPort().OpenPort(speComPort->Value(), ReceiverBaudRate);

    // A new test never goes on in an old file: one that can be neither
    // deleted nor emptied ends the start as a closed port does.
    std::string replaced;
    try {
        replaced = ReplaceCoverageFile(fileName);
    } catch (...) {
        FReceiver.SerialPort().ApdComPort.SetOpen(false);
        throw;
    }

    FSurvey.TestStarted();
    FReceiver.TestStarted();
    SetCoverageFileName(fileName);
    SetRecording(true);
    FRecorder.Start();
    StartQuietWatch();
    memProgress->clear();
    if (!replaced.empty())
        AddLogMessage(replaced);
    // Nothing received before this test goes into its file: the port's
    // flush has thrown away the rest of a partial line, so its start must
    // not be joined to the new test's first bytes.
    if (const std::string dropped = DiscardReceivedText(ReceiveBuffer); !dropped.empty())
        AddLogMessage(dropped);
    SetStatusText(RecordingStatus + FromLocal(fileName));
    FReceiver.SerialPort().ApdComPort.SetRTS(true);
    tmrProcessTick->start();
    btnStartStop->setText(StopCaption);
    ShowPortDevice();
}

void TfrmMain::btnAnalyseClick()
{
    // A folder of an earlier version is offered while the new one is empty.
    const std::string reports = RecordsFolderForOpening();
    // A failure is left to the dialog, which then opens where it likes.
    ForceDirectories(reports);
    // During a test the file being recorded is proposed, so that its report
    // can follow the test.
    std::string fileName;
    std::string folder = reports;
    if (IsRecording() && !CoverageFileName().empty()) {
        fileName = CoverageFileName();
        folder = FolderOf(fileName);
    }
    if (!ExecuteOpenDialog(dlgOpen, RecordFileDialogExtension, folder, fileName, {ofOverwritePrompt},
                           "Select Coverage Report Data File", RecordFileFilter))
        return;
    OpenRecordFile(fileName);
}

void TfrmMain::OpenRecordFile(const std::string& fileName)
{
    // A report already open shows the new file instead.
    if (dlgAnalysis->isVisible()) {
        dlgAnalysis->OpenRecordFile(fileName);
        return;
    }
    dlgAnalysis->RecordFileName = fileName;
    dlgAnalysis->SettingsFileName = SettingsFileName();
    dlgAnalysis->HelpFileName = HelpFilePath();
    dlgAnalysis->HelpContextID = 5;
    dlgAnalysis->exec();
}

void TfrmMain::btnHelpClick()
{
    ShowHelpTopic(1);
}

void TfrmMain::btnPickReceiverClick()
{
    if (FReceiver.Pick(this, SettingsFileName(), speComPort->Value()))
        ShowPortDevice();
}

void TfrmMain::btnSurveyDetailsClick()
{
    // A list changed during a test is watched from now on.
    if (FSurvey.Edit(dlgSave, ReportsFolder(), SettingsFileName())) {
        FQuietWatch->ExpectSurveySensors(CoverageFileName());
        CheckQuietSensors();
    }
}

void TfrmMain::StopTest()
{
    if (IsRecording())
        StopAcquisition();
}

void TfrmMain::StartQuietWatch()
{
    FQuietWatch->Start(SettingsFileName(), CoverageFileName());
    FLiveView->Start(CoverageFileName());
    memProgress->resize(FQuietWatch->lstQuiet->x(), memProgress->height());
}

void TfrmMain::StopQuietWatch()
{
    FQuietWatch->Stop();
    FLiveView->Stop();
    memProgress->resize(width(), memProgress->height());
}

void TfrmMain::CheckQuietSensors()
{
    if (!IsRecording())
        return;
    const QStringList lines = FQuietWatch->Check();
    FLiveView->Update(FQuietWatch->Sensors(), DateTimeToRecordSeconds(FClock()));
    if (!lines.isEmpty())
        AddLogLines(lines);
}

void TfrmMain::tmrProcessTickTimer()
{
    bool decoded = false;
    PollSerialPort(FReceiver.SerialPort().ApdComPort, ReceiveBuffer.Text, [this, &decoded] {
        decoded = true;
        ProcessReceivedData();
    });
    // Waiting records are retried every tick, also when nothing arrived.
    if (!decoded)
        WriteWaitingRecords();
    CheckQuietSensors();
}

void TfrmMain::ProcessReceivedData()
{
    DecodeReceivedData();
    WriteWaitingRecords();
}

void TfrmMain::DecodeReceivedData()
{
    // The run's log lines go to the log in one piece when it ends, also
    // when it ends with an error.
    QStringList lines;
    struct TFlush {
        TfrmMain& window;
        QStringList& lines;
        ~TFlush()
        {
            window.FLogBatch = nullptr;
            if (!lines.isEmpty())
                window.AddLogLines(lines);
        }
    } flush{*this, lines};
    FLogBatch = &lines;
    // Records only join the waiting ones here, with the time their line was
    // received; they are written together afterwards.
    ::ProcessReceivedData(
        ReceiveBuffer, FClock, [&lines](const std::string& line) { lines << FromLocal(line); },
        [this, &lines](const TCoverageRecord& record) {
            FRecorder.Add(record);
            FReceiver.Heard(record, IsRecording());
            if (IsRecording()) {
                FQuietWatch->Heard(record, lines);
                FLiveView->Heard(record);
            }
        });
}

void TfrmMain::WriteWaitingRecords()
{
    const bool wasFailing = FRecorder.Failing();
    if (FRecorder.Write()) {
        if (wasFailing && IsRecording())
            SetStatusText(RecordingStatus + FromLocal(CoverageFileName()));
        return;
    }
    SetStatusText(FromLocal(FRecorder.FailureStatus()));
    // One box per failure, not one per tick.
    if (!wasFailing)
        ShowErrorReport(FRecorder.FailureMessage());
}

void TfrmMain::AddLogLines(const QStringList& lines)
{
    // One append for the whole batch keeps the log responsive at the
    // receiver's full speed; the block limit drops the oldest lines.
    memProgress->appendPlainText(lines.join('\n'));
}

int TfrmMain::LogLineCount() const
{
    return memProgress->document()->isEmpty() ? 0 : memProgress->document()->blockCount();
}

void TfrmMain::SetStatusText(const QString& text)
{
    SetElidedText(FStatusLabel, text);
}

QString TfrmMain::StatusText() const
{
    return FullText(FStatusLabel);
}

void TfrmMain::WatchSerialPort(TAsyncSerialPort* dataModule)
{
    FReceiver.Watch(dataModule);
    connect(&dataModule->ApdComPort, &TComPort::Disconnected, this, &TfrmMain::ReceiverLost);
    connect(&dataModule->ApdComPort, &TComPort::Reconnected, this, &TfrmMain::ReceiverBack);
}

void TfrmMain::AddLogMessage(const std::string& text)
{
    AddLogLines({FromLocal(FormatDateTime(LogTimeFormat, FClock()) + "," + text)});
}

void TfrmMain::ReceiverLost(const QString& device, const QString& reason)
{
    const std::string text = PortLostMessage(FReceiver.SerialPort().ApdComPort.ComNumber(),
                                             ToLocal(device), ToLocal(reason), IsRecording());
    AddLogMessage(text);
    SetStatusText(FromLocal(text));
}

void TfrmMain::ReceiverBack(const QString& device)
{
    AddLogMessage(PortBackMessage(FReceiver.SerialPort().ApdComPort.ComNumber(), ToLocal(device)));
    if (FRecorder.Failing())
        SetStatusText(FromLocal(FRecorder.FailureStatus()));
    else if (IsRecording())
        SetStatusText(RecordingStatus + FromLocal(CoverageFileName()));
}

bool TfrmMain::ConfirmQuitWhileRecording()
{
    if (!IsRecording())
        return true;
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QStringLiteral("A test is in progress, writing to %1.\n\n"
                                   "Stop recording and quit?")
                        .arg(FromLocal(CoverageFileName())),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::string TfrmMain::QuitWithoutAsking()
{
    std::string lost;
    if (IsRecording()) {
        lost = FRecorder.Finish();
        SetRecording(false);
        StopQuietWatch();
        tmrProcessTick->stop();
        btnStartStop->setText(StartCaption);
        SetStatusText("");
    }
    emit Closed();
    return lost;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!ConfirmQuitWhileRecording()) {
        event->ignore();
        return;
    }
    // Lines waiting for a record file that cannot be written would go with
    // the program: one last try, then the user decides.
    if (IsRecording() && !FRecorder.Write()) {
        const QString question =
            QString("%1 received lines could not be written to %2 yet (%3).\n\n"
                    "Close anyway and lose them?")
                .arg(FRecorder.WaitingCount())
                .arg(FromLocal(CoverageFileName()))
                .arg(FromLocal(FRecorder.FailureMessage()));
        if (QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
            != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    if (IsRecording())
        StopAcquisition();
    QWidget::closeEvent(event);
    emit Closed();
}
