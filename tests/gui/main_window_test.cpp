// The main window: its states and transitions, the port number setting,
// the dialogs, and the live log.

#include "acquisition/AsyncDm.h"
#include "analysis/FollowSettings.h"
#include "windows/report/TmAnalysis.h"
#include "support/ui/ProgramFolder.h"
#include "app/QuitSignals.h"
#include "windows/main/TmMain.h"
#include "analysis/SurveyDetails.h"
#include "windows/SurveyDetailsDialog.h"
#include "app/Windows.h"
#include "records/Coverage.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ui/Application.h"
#include "support/ui/HelpViewer.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/StringGrid.h"
#include "testing/WindowTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// A file that this user may neither delete nor write: for root, whom
// permissions do not stop, by the file system's immutable flag; for anyone
// else by taking write permission from the file and its folder.
class TUnreplaceable {
public:
    // The folder is everything before the last slash, so the file has to be given with a path
    // holding one; with no slash at all the folder would be the whole file name.
    explicit TUnreplaceable(std::string file)
        : FFile(std::move(file)), FFolder(FFile.substr(0, FFile.rfind('/')))
    {
        // Root ignores permission bits, so only the immutable flag stops it. For anyone else,
        // Works needs both chmod calls to succeed, and && skips the folder's chmod when the file's
        // fails. FImmutable remembers which way was taken, so the destructor undoes that one.
        if (::geteuid() == 0)
            FWorks = FImmutable = SetImmutable(true);
        else
            FWorks = ::chmod(FFile.c_str(), 0444) == 0 && ::chmod(FFolder.c_str(), 0555) == 0;
    }
    // Undoes the protection so cleanup can delete the temporary folder: either the flag is
    // cleared, or write permission is given back with the fixed modes 0755 and 0644, not the modes
    // held before.
    ~TUnreplaceable()
    {
        if (FImmutable) {
            SetImmutable(false);
        } else {
            ::chmod(FFolder.c_str(), 0755);
            ::chmod(FFile.c_str(), 0644);
        }
    }
    // Copying is deleted so that only one object restores the file, and does so only once.
    TUnreplaceable(const TUnreplaceable&) = delete;
    TUnreplaceable& operator=(const TUnreplaceable&) = delete;
    // False when the file could not be protected; the test then skips rather than checking a start
    // that would succeed.
    bool Works() const { return FWorks; }

private:
    // Opens the file read-only, reads its inode flags, sets or clears FS_IMMUTABLE_FL in them, and
    // writes them back. It returns false if the open or either ioctl fails, and closes the
    // descriptor on every path after a successful open.
    bool SetImmutable(bool on) const
    {
        const int fd = ::open(FFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        // The current flags are read first, so setting them back changes only the immutable bit.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    // The path as given, and its folder as worked out by the constructor.
    std::string FFile;
    std::string FFolder;
    // Set only when root's flag-setting succeeded; it picks the destructor's way of undoing.
    bool FImmutable = false;
    bool FWorks = false;
};

} // namespace

// Each slot runs with a fresh temporary folder as both program folder and current directory, and
// with freshly created application windows. cleanup tears all of this down and resets the shared
// recording state, so no test sees another's files or buffers.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Created in init and removed in cleanup by reset(), after the current directory has been
    // moved back out of it.
    std::unique_ptr<QTemporaryDir> FFolder;
    QString FOldCurrent;

    // An absolute path inside this test's temporary folder; record files go under its Reports
    // subfolder.
    QString Path(const QString& name) const { return FFolder->filePath(name); }
    // The ini file that the tests write port mappings and settings into, and read the stored port
    // number back from.
    std::string Settings() const { return Local(Path("tm.ini")); }
    // Destroying and recreating the windows makes them read their settings again. This is how
    // tests check what was stored.
    void Restart()
    {
        DestroyApplicationWindows();
        CreateApplicationWindows();
    }
    // Starts an acquisition into name on port 3, which the settings map to
    // the given pseudo-terminal.
    void StartInto(const QString& name, TPseudoTerminal& receiver)
    {
        // The mapping is written before the port number is chosen, because the window looks up the
        // device when the value changes (see portDeviceIsShownBesideTheStartButton).
        IniWriteString(Settings(), "Ports", "COM3", receiver.Path());
        frmMain->speComPort->SetValue(3);
        // The answer is arranged before the click, because the click opens a modal save dialog
        // that would otherwise block the test.
        AnswerFileDialog(Path("Reports/" + name));
        frmMain->btnStartStop->click();
    }

private slots:
    // Runs before every test slot.
    void init()
    {
        FFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(FFolder->isValid());
        FOldCurrent = QDir::currentPath();
        QDir::setCurrent(FFolder->path()); // the port's trace lands here
        // Makes the settings file and help lookups resolve inside the temporary folder.
        SetProgramFolder(Local(FFolder->path()));
        CreateApplicationWindows();
    }

    // Log lines holding text.
    int LogLinesWith(const QString& text) const
    {
        return static_cast<int>(frmMain->memProgress->toPlainText().split('\n').filter(text).size());
    }

    // Closes the error box and any waiting behind it; returns their texts.
    QStringList CloseErrorReports()
    {
        QStringList texts;
        // At most 20 rounds of 20 ms, about 400 ms in all. Each round accepts the box on show,
        // then waits so a report queued behind it can appear. The cap stops an endless loop if
        // boxes keep coming.
        for (int i = 0; i < 20 && (ErrorReportBox() || !PendingErrorReports().isEmpty()); ++i) {
            if (QMessageBox* box = ErrorReportBox()) {
                texts << box->text();
                box->accept();
            }
            QTest::qWait(20);
        }
        return texts;
    }

    // Runs after every test slot, even when it failed.
    void cleanup()
    {
        // Boxes are closed first so that destroying the windows does not happen under an open
        // modal box.
        CloseErrorReports();
        DestroyApplicationWindows();
        // Recording state and the receive buffer outlive the windows, so they are reset by hand
        // for the next test.
        SetRecording(false);
        ReceiveBuffer = {};
        // The current directory is moved back before the folder is removed, since the folder
        // cannot go while it is in use.
        QDir::setCurrent(FOldCurrent);
        FFolder.reset();
    }

    // The idle state right after the windows are created, with no settings file yet, so the port
    // starts at 1.
    void startsIdleWithTheCaptionAndStatus()
    {
        QCOMPARE(frmMain->windowTitle(), QString("Kestrix Telmora 2.1"));
        QCOMPARE(frmMain->btnStartStop->text(), QString("Start Acquisition"));
        QCOMPARE(frmMain->StatusText(), QString("No Test in Progress"));
        QVERIFY(frmMain->tmrProcessTick->isActive());
        QCOMPARE(frmMain->tmrProcessTick->interval(), 1000);
        QVERIFY(!IsRecording());
        QCOMPARE(frmMain->size(), QSize(718, 387));
        QCOMPARE(frmMain->speComPort->Value(), 1);
    }

    // Survey details are stored beside the record file: site-b.crf gives site-b.survey.ini.
    void surveyDetailsBeforeAndDuringATest()
    {
        QCOMPARE(frmMain->btnSurveyDetails->text(), QStringLiteral("Survey &details..."));
        // Before a test: for the record file the user names, which is not made.
        AnswerFileDialog(Path("Reports/site-b.crf"));
        QString shownFor;
        // The handler is registered before the click, because the dialog is modal and the click
        // returns only after it closes.
        WhenModal<TdlgSurveyDetails>([&](TdlgSurveyDetails* dialog) {
            shownFor = dialog->lblRecordFile->text();
            dialog->edtSite->setText("Yard");
            dialog->memExpectedIDs->setPlainText("3-5");
            dialog->accept();
        });
        frmMain->btnSurveyDetails->click();
        QCOMPARE(shownFor, QStringLiteral("site-b.crf"));
        const TSurveyDetails saved = ReadSurveyDetails(Local(Path("Reports/site-b.survey.ini")));
        QCOMPARE(saved.Site, std::string("Yard"));
        // The text "3-5" is stored as the range expanded: 3, 4 and 5.
        QCOMPARE(saved.ExpectedIDs, (std::vector<std::int32_t>{3, 4, 5}));
        QVERIFY(!QFile::exists(Path("Reports/site-b.crf")));

        // During a test: for the file being recorded, without asking.
        TPseudoTerminal receiver;
        // No file dialog answer is arranged here. During a test the details dialog takes the file
        // being recorded and reloads what was saved, hence "Yard".
        StartInto("site-b.crf", receiver);
        QVERIFY(IsRecording());
        WhenModal<TdlgSurveyDetails>([&](TdlgSurveyDetails* dialog) {
            shownFor = dialog->lblRecordFile->text() + "|" + dialog->edtSite->text();
            dialog->reject();
        });
        frmMain->btnSurveyDetails->click();
        QCOMPARE(shownFor, QStringLiteral("site-b.crf|Yard"));
        frmMain->btnStartStop->click();
        // A new test in the same file keeps its details.
        QVERIFY(QFile::exists(Path("Reports/site-b.survey.ini")));
    }

    // One full start and stop, checking the button text, status text, tick timer and port at each
    // step.
    void startAndStopFollowTheStateTable()
    {
        TPseudoTerminal receiver;
        StartInto("survey.crf", receiver);
        const QString file = Path("Reports/survey.crf");
        QVERIFY(IsRecording());
        QCOMPARE(QString::fromStdString(CoverageFileName()), file);
        QCOMPARE(frmMain->btnStartStop->text(), QString("Stop Acquisition"));
        QCOMPARE(frmMain->StatusText(), "Test in Progress - Writing to File " + file);
        QVERIFY(frmMain->tmrProcessTick->isActive());
        // The port is opened by the start itself.
        QVERIFY(AsyncSerialPort->ApdComPort.Open());

        frmMain->btnStartStop->click();
        QVERIFY(!IsRecording());
        QCOMPARE(frmMain->btnStartStop->text(), QString("Start Acquisition"));
        // After a stop the status is empty, unlike "No Test in Progress" at first launch.
        QCOMPARE(frmMain->StatusText(), QString());
        // The tick timer runs while idle at first launch but is stopped by a stop.
        QVERIFY(!frmMain->tmrProcessTick->isActive());
        // The port stays open after a stop.
        QVERIFY(AsyncSerialPort->ApdComPort.Open());
        // Start and an immediate stop without any transmission: no file.
        QVERIFY(!QFile::exists(file));
    }

    // The value is written to [Comms] Port as soon as it changes, before any restart.
    void portNumberIsKeptAcrossARestart()
    {
        QCOMPARE(frmMain->speComPort->Value(), 1);
        frmMain->speComPort->SetValue(4);
        QCOMPARE(IniReadInteger(Settings(), "Comms", "Port", 0), 4);
        Restart();
        QCOMPARE(frmMain->speComPort->Value(), 4);
    }

    // A stored 5000 is clamped to the field's upper limit 999 when loaded, in both the value and
    // the text shown.
    void storedNumberBeyondTheRangeShowsTheLimit()
    {
        IniWriteInteger(Settings(), "Comms", "Port", 5000);
        Restart();
        QCOMPARE(frmMain->speComPort->Value(), 999);
        QCOMPARE(frmMain->speComPort->Text(), QString("999"));
    }

    // With no mapping, port 2 shows /dev/ttyS1. After the mapping is added, the value is changed
    // away and back, because the tooltip is refreshed only on a change.
    void portDeviceIsShownBesideTheStartButton()
    {
        frmMain->speComPort->SetValue(2);
        QVERIFY(frmMain->lblPortDevice->toolTip().contains("/dev/ttyS1"));
        IniWriteString(Settings(), "Ports", "COM2", "/dev/ttyUSB0");
        frmMain->speComPort->SetValue(3);
        frmMain->speComPort->SetValue(2);
        QVERIFY(frmMain->lblPortDevice->toolTip().contains("/dev/ttyUSB0"));
    }

    // A file already in place must survive when the save dialog is cancelled.
    void cancelledSaveDialogChangesNothing()
    {
        QDir().mkpath(Path("Reports"));
        QFile existing(Path("Reports/old.crf"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("1,2,3,False,False,0,,000000FFFFFF\r\n");
        existing.close();

        // The cancel is arranged before the click for the same modal reason as in StartInto.
        CancelFileDialog();
        frmMain->btnStartStop->click();
        QVERIFY(!IsRecording());
        QCOMPARE(frmMain->btnStartStop->text(), QString("Start Acquisition"));
        // A cancelled start leaves the status of first launch untouched.
        QCOMPARE(frmMain->StatusText(), QString("No Test in Progress"));
        QVERIFY(QFile::exists(Path("Reports/old.crf")));
    }

    // The old file is deleted at the start, and the new one appears only when the first
    // transmission is written.
    void existingFileIsReplacedByTheNewRecording()
    {
        QDir().mkpath(Path("Reports"));
        QFile existing(Path("Reports/old.crf"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("1,2,3,False,False,0,,000000FFFFFF\r\n");
        existing.close();

        TPseudoTerminal receiver;
        StartInto("old.crf", receiver);
        QVERIFY(IsRecording());
        QVERIFY(!QFile::exists(Path("Reports/old.crf")));

        // After one transmission, the file holds exactly one line, starting and ending as checked.
        QVERIFY(receiver.Send("52:50000214365\r\n"));
        // Records are written asynchronously, so the test polls for up to 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Path("Reports/old.crf")), 5000);
        QFile records(Path("Reports/old.crf"));
        QVERIFY(records.open(QIODevice::ReadOnly));
        const QByteArray content = records.readAll();
        QVERIFY2(content.startsWith("37,") && content.endsWith(",0,,123456FFFFFF\r\n")
                     && content.count('\n') == 1,
                 content.constData());
    }

    // The same pseudo-terminal serves both tests; only the log's life across a stop and a start is
    // checked.
    void logKeepsItsLinesAtStopAndClearsAtTheNextStart()
    {
        TPseudoTerminal receiver;
        StartInto("a.crf", receiver);
        // One send carrying two complete lines gives two log lines.
        QVERIFY(receiver.Send("52:50000214365\r\n706>10361:3254\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->LogLineCount(), 2, 5000);
        QVERIFY(frmMain->memProgress->toPlainText().contains(",ID=37 ,RSSI=90 , Standard 12 Bit, Data"));

        frmMain->btnStartStop->click();
        // Stopping leaves the log as it was.
        QCOMPARE(frmMain->LogLineCount(), 2);

        StartInto("b.crf", receiver);
        // The next start empties the log before anything arrives.
        QCOMPARE(frmMain->LogLineCount(), 0);
    }

    // The device path does not exist, so opening the port fails.
    void startOnAMissingDeviceReportsItAndStaysIdle()
    {
        IniWriteString(Settings(), "Ports", "COM3", Local(Path("no-such-device")));
        frmMain->speComPort->SetValue(3);
        AnswerFileDialog(Path("Reports/x.crf"));
        try {
            // The handler is called directly so that the EInOutError it throws reaches this try
            // block.
            frmMain->btnStartStopClick();
            QFAIL("no error raised");
        } catch (const EInOutError& error) {
            const QString message = QString::fromLocal8Bit(error.what());
            QVERIFY2(message.contains("no-such-device"), error.what());
        }
        QVERIFY(!IsRecording());
        // A failed start leaves the port closed and the window idle.
        QVERIFY(!AsyncSerialPort->ApdComPort.Open());
        QCOMPARE(frmMain->btnStartStop->text(), QString("Start Acquisition"));
        QCOMPARE(frmMain->StatusText(), QString("No Test in Progress"));
    }

    // Fills the log by hand and feeds the receive buffer directly, so no port is involved.
    void logHoldsAtMost10001Lines()
    {
        QStringList lines;
        for (int i = 0; i < 10000; ++i)
            lines << QString("line %1").arg(i);
        // The buffer is emptied so that only the lines set below are processed.
        ReceiveBuffer = {};
        frmMain->memProgress->appendPlainText(lines.join('\n'));
        QCOMPARE(frmMain->LogLineCount(), 10000);

        // With exactly 10000 lines the next one makes 10001 without a removal.
        ReceiveBuffer.Text = "52:50000214365\r\n";
        frmMain->ProcessReceivedData();
        QCOMPARE(frmMain->LogLineCount(), 10001);
        QCOMPARE(frmMain->memProgress->document()->firstBlock().text(), QString("line 0"));

        // From then on the oldest line makes way.
        ReceiveBuffer.Text = "52:50000214365\r\n";
        frmMain->ProcessReceivedData();
        QCOMPARE(frmMain->LogLineCount(), 10001);
        QCOMPARE(frmMain->memProgress->document()->firstBlock().text(), QString("line 1"));
        QVERIFY(frmMain->memProgress->document()->lastBlock().text().contains("ID=37"));
    }

    // Opens the report on the file being recorded while the test goes on, and checks that the
    // report follows new records.
    void analyseOpensTheReportWindowAndAcquisitionGoesOn()
    {
        TPseudoTerminal receiver;
        StartInto("live.crf", receiver);
        QVERIFY(receiver.Send("52:50000214365\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Path("Reports/live.crf")), 5000);

        // The report follows the test: the line recorded while it is open
        // shows up in its table.
        WriteFollowSetting(Settings(), true);
        // Filled in by the modal handlers and checked after the click returns.
        bool shown = false;
        QString proposed;
        int rowsAtFirst = 0;
        int rowsLater = 0;
        // During a test the file being recorded is proposed; the user only
        // confirms it.
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            // If the dialog has no child by that name, proposed keeps its value.
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                proposed = name->text();
            const QStringList selected = dialog->selectedFiles();
            // The dialog is accepted only when exactly the file being recorded is preselected.
            // Otherwise it is rejected, and the checks below fail.
            if (selected.size() == 1 && selected.front() == Path("Reports/live.crf"))
                static_cast<QDialog*>(dialog)->accept();
            else
                dialog->reject();
        });
        WhenModal<TdlgAnalysis>([&](TdlgAnalysis* report) {
            shown = true;
            // The row count rises from 2 to 3 when the second transmission is recorded while the
            // report is open.
            QTRY_COMPARE(report->grdReport->RowCount(), 2);
            rowsAtFirst = report->grdReport->RowCount();
            // While the report is open, the receiver's next line is recorded.
            receiver.Send("706>10361:3254\r\n");
            QTRY_COMPARE_WITH_TIMEOUT(report->grdReport->RowCount(), 3, 5000);
            rowsLater = report->grdReport->RowCount();
            report->reject();
        });
        frmMain->btnAnalyse->click();
        QCOMPARE(proposed, QStringLiteral("live.crf"));
        QVERIFY(shown);
        QCOMPARE(rowsAtFirst, 2);
        QCOMPARE(rowsLater, 3);
        // The report dialog has been given the record file, the settings file and help context 5.
        QCOMPARE(dlgAnalysis->RecordFileName, Local(Path("Reports/live.crf")));
        QCOMPARE(dlgAnalysis->SettingsFileName, Settings());
        QCOMPARE(dlgAnalysis->HelpContextID, 5);
        QVERIFY(QString::fromStdString(dlgAnalysis->HelpFileName).endsWith("quorvel.hlp"));

        QFile records(Path("Reports/live.crf"));
        QVERIFY(records.open(QIODevice::ReadOnly));
        // Two records reached the file, and recording still goes on after the report was closed.
        QCOMPARE(records.readAll().count('\n'), 2);
        QVERIFY(IsRecording());

        // Without a test running, no file is proposed.
        frmMain->btnStartStop->click();
        QVERIFY(!IsRecording());
        // A sentinel value: an empty result proves that the dialog's name field was found and was
        // blank.
        proposed = QStringLiteral("unset");
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                proposed = name->text();
            dialog->reject();
        });
        frmMain->btnAnalyse->click();
        QCOMPARE(proposed, QString());
    }

    // A start that fails must leave the earlier test's file, log and status as they were.
    void failedStartKeepsTheChosenFileAndThePreviousTest()
    {
        TPseudoTerminal receiver;
        StartInto("kept.crf", receiver);
        QVERIFY(receiver.Send("52:50000214365\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->LogLineCount(), 1, 5000);
        frmMain->btnStartStop->click();
        const QString log = frmMain->memProgress->toPlainText();
        // Holds an empty array if the file cannot be opened, so the count check below fails.
        const QByteArray kept = [&] {
            QFile file(Path("Reports/kept.crf"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QCOMPARE(kept.count('\n'), 1);

        // The same file again, confirmed for replacing, on a port that
        // cannot be opened: the old file, log and status stay.
        IniWriteString(Settings(), "Ports", "COM5", Local(Path("no-such-device")));
        frmMain->speComPort->SetValue(5);
        AnswerFileDialog(Path("Reports/kept.crf"));
        // The same file is chosen, so it would be replaced, but the port fails first.
        QVERIFY_THROWS_EXCEPTION(EInOutError, frmMain->btnStartStopClick());
        QFile file(Path("Reports/kept.crf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kept);
        QCOMPARE(frmMain->memProgress->toPlainText(), log);
        // Still empty, as the stop before left it.
        QCOMPARE(frmMain->StatusText(), QString());
        QVERIFY(!IsRecording());
        QCOMPARE(frmMain->btnStartStop->text(), QString("Start Acquisition"));
    }

    // Writes fail once the folder is gone. Lines then wait in memory and are retried on ticks, one
    // error box is shown, and once the folder is back all waiting lines are written with their
    // arrival times.
    void failingWritesAreShownAndRecordsKeepTheirTimes()
    {
        QDir().mkpath(Path("Reports/field"));
        TPseudoTerminal receiver;
        StartInto("field/day1.crf", receiver);
        const QString file = Path("Reports/field/day1.crf");
        QVERIFY(receiver.Send("52:50000214365\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 5000);

        // The folder goes away (a removed USB stick) during the test.
        QVERIFY(QDir(Path("Reports/field")).removeRecursively());
        QVERIFY(receiver.Send("706>10361:3254\r\n"));
        // The status counts waiting lines and names the file, along with the system's error text.
        QTRY_VERIFY_WITH_TIMEOUT(frmMain->StatusText().contains("1 line waiting"), 5000);
        QCOMPARE(frmMain->StatusText(), "Recording is failing (No such file or directory) - 1 "
                                        "line waiting to be written to " + file);
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QVERIFY2(ErrorReportBox()->text().contains(file), qPrintable(ErrorReportBox()->text()));
        QTest::qWait(1500); // another second, so the next line is told apart
        QVERIFY(receiver.Send("52:50050000000\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(frmMain->StatusText().contains("2 lines waiting"), 5000);
        QTest::qWait(1200); // ticks that retry in vain
        // Retries that fail again add no further "Recording failed" lines.
        QCOMPARE(LogLinesWith("Recording failed"), 1);
        QCOMPARE(LogLinesWith("ID="), 3); // each transmission logged once
        QCOMPARE(CloseErrorReports().size(), 1); // one box for the failure
        // Waiting lines are held by the recorder, not left in the receive buffer.
        QVERIFY(ReceiveBuffer.Text.empty());

        QVERIFY(QDir().mkpath(Path("Reports/field")));
        // Once the folder exists again, a tick writes the backlog and the status goes back to
        // normal.
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->StatusText(),
                                  "Test in Progress - Writing to File " + file, 5000);
        QCOMPARE(LogLinesWith("works again: 2 lines that waited written"), 1);
        QFile records(file);
        QVERIFY(records.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = records.readAll().split('\n');
        // Two lines each ending in "\n" split into three parts, the last one empty.
        QCOMPARE(lines.size(), 3); // two records and the end
        QVERIFY(lines[0].startsWith("7,"));
        QVERIFY(lines[1].startsWith("37,"));
        // The second waited longer but keeps the later time it came in.
        QVERIFY2(lines[1].split(',')[1].toLongLong() > lines[0].split(',')[1].toLongLong(),
                 lines[0] + lines[1]);
    }

    // Stopping with a line still waiting drops it, logs how many were lost and where, and raises a
    // second box.
    void stopSaysWhichRecordsCouldNotBeWritten()
    {
        QDir().mkpath(Path("Reports/field"));
        TPseudoTerminal receiver;
        StartInto("field/day1.crf", receiver);
        QVERIFY(QDir(Path("Reports/field")).removeRecursively());
        QVERIFY(receiver.Send("52:50000214365\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(frmMain->StatusText().contains("1 line waiting"), 5000);
        frmMain->btnStartStop->click();
        QVERIFY(!IsRecording());
        // Nothing waits after the stop.
        QCOMPARE(frmMain->Recorder().WaitingCount(), std::size_t{0});
        QCOMPARE(LogLinesWith("1 line received during the test could not be written to "
                              + Path("Reports/field/day1.crf") + " and is lost"),
                 1);
        const QStringList boxes = CloseErrorReports();
        // The write failure raised the first box, and the stop's loss report the second.
        QCOMPARE(boxes.size(), 2); // the failure, then the loss
        QVERIFY(boxes[1].contains("is lost"));
    }

    void nothingReceivedBeforeAStartGoesIntoItsFile()
    {
        // Two lines and the start of a third, whose rest the port's flush
        // at the start throws away: joined to the next test's first line
        // it would make a record nobody sent.
        ReceiveBuffer.Text = "52:50000214365\r\n706>10361:3254\r\n52:5";
        TPseudoTerminal receiver;
        StartInto("fresh.crf", receiver);
        QCOMPARE(LogLinesWith("Dropped 2 lines and an incomplete line of 4 bytes received "
                              "before this test"),
                 1);
        // The start empties the buffer, so nothing received earlier reaches the new file.
        QVERIFY(ReceiveBuffer.Text.empty());
        QVERIFY(receiver.Send("706>10361:3254\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Path("Reports/fresh.crf")), 5000);
        {
            QFile records(Path("Reports/fresh.crf"));
            QVERIFY(records.open(QIODevice::ReadOnly));
            const QByteArray content = records.readAll();
            // Only the line sent after the start is in the file.
            QCOMPARE(content.count('\n'), 1);
            QVERIFY2(content.startsWith("7,") && content.contains(",199,False,False,12345,,"),
                     content.constData());
        }
        frmMain->btnStartStop->click();

        // A test stopped while an overlong line was being dropped: the next
        // test's first transmission is recorded, not taken for its rest.
        ReceiveBuffer = {"", true, 70000};
        StartInto("second.crf", receiver);
        // The start logs the dropped rest and clears the flag.
        QCOMPARE(LogLinesWith("Dropped the rest of an overlong line (70000 bytes in all)"), 1);
        QVERIFY(!ReceiveBuffer.DroppingLine);
        QVERIFY(receiver.Send("52:50000214365\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Path("Reports/second.crf")), 5000);
        QFile records(Path("Reports/second.crf"));
        QVERIFY(records.open(QIODevice::ReadOnly));
        QVERIFY(records.readAll().startsWith("37,"));
        // No "Discarded" line, so the first transmission was recorded in full.
        QCOMPARE(LogLinesWith("Discarded"), 0);
    }

    // A start whose record file cannot be replaced must refuse before opening the port, and leave
    // log, status and file unchanged.
    void aFileThatCannotBeReplacedRefusesTheStart()
    {
        TPseudoTerminal receiver;
        StartInto("kept.crf", receiver);
        const QString file = Path("Reports/kept.crf");
        QVERIFY(receiver.Send("52:50000214365\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 5000);
        frmMain->btnStartStop->click();
        const QString log = frmMain->memProgress->toPlainText();
        // The status right after the stop, expected to stay as it is.
        const QString status = frmMain->StatusText();
        const QByteArray kept = [&] {
            QFile records(file);
            return records.open(QIODevice::ReadOnly) ? records.readAll() : QByteArray();
        }();
        QCOMPARE(kept.count('\n'), 1);

        // The file may be neither deleted nor written.
        const TUnreplaceable guard(Local(file));
        if (!guard.Works())
            QSKIP("cannot make a file that this user may not replace");
        StartInto("kept.crf", receiver);
        // The refusal is reported in an error box, not as an exception from click().
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        const QStringList boxes = CloseErrorReports();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains("Unable to replace record file " + file), qPrintable(boxes[0]));
        QVERIFY(!IsRecording());
        QVERIFY(!AsyncSerialPort->ApdComPort.Open());
        QCOMPARE(frmMain->memProgress->toPlainText(), log);
        QCOMPARE(frmMain->StatusText(), status);
        QCOMPARE(frmMain->btnStartStop->text(), QString("Start Acquisition"));
        QFile records(file);
        QVERIFY(records.open(QIODevice::ReadOnly));
        QCOMPARE(records.readAll(), kept);
    }

    // Each of SIGTERM, SIGHUP and SIGINT must stop a test that has a waiting line, close the
    // window, and return the loss as text with no box.
    void quitSignalsStopTheTestAndSayWhatIsLost()
    {
        TPseudoTerminal receiver;
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            // The folder is made again on each pass, because the pass before removed it.
            QDir().mkpath(Path("Reports/field"));
            StartInto("field/day1.crf", receiver);
            // Writing fails (the folder is gone), so one line waits.
            QVERIFY(QDir(Path("Reports/field")).removeRecursively());
            QVERIFY(receiver.Send("52:50000214365\r\n"));
            QTRY_VERIFY_WITH_TIMEOUT(frmMain->StatusText().contains("1 line waiting"), 5000);
            QCOMPARE(CloseErrorReports().size(), 1);

            // The spy is created per pass, so closed counts only this pass's close.
            QSignalSpy closed(frmMain, &TfrmMain::Closed);
            int received = 0;
            std::string lost;
            {
                // The handler is installed only within this block. Leaving it ends the handling
                // before the checks below.
                const TQuitSignals quit([&](int number) {
                    received = number;
                    lost = frmMain->QuitWithoutAsking();
                });
                QVERIFY(::raise(signal) == 0);
                // The test polls because the callback may run after raise() returns.
                QTRY_COMPARE(received, signal);
            }
            QCOMPARE(closed.count(), 1);
            QVERIFY(!IsRecording());
            QVERIFY2(lost.find("1 line received during the test could not be written to "
                               + Local(Path("Reports/field/day1.crf")) + " and is lost")
                         != std::string::npos,
                     lost.c_str());
            // Nobody is there to answer a box.
            QTest::qWait(50);
            // A quit by signal must not leave a box behind for anyone to answer.
            QCOMPARE(CloseErrorReports().size(), 0);
        }
    }

    // A receiver lost while idle must not be reported as if recording went on.
    void receiverLostAfterAStopIsToldTruly()
    {
        auto receiver = std::make_unique<TPseudoTerminal>();
        StartInto("a.crf", *receiver);
        frmMain->btnStartStop->click();
        // Destroying the pseudo-terminal makes the open port lose its device.
        receiver.reset(); // unplugged while idle
        QTRY_VERIFY_WITH_TIMEOUT(LogLinesWith("Receiver lost") == 1, 5000);
        QCOMPARE(LogLinesWith("Recording goes on"), 0);
        QCOMPARE(LogLinesWith("The port is opened again when the next test starts"), 1);
    }

    // Closing during a test with a line still waiting asks two questions in turn; declining the
    // second keeps the window and the line.
    void closingWithWaitingLinesAsksFirst()
    {
        QDir().mkpath(Path("Reports/field"));
        TPseudoTerminal receiver;
        StartInto("field/day1.crf", receiver);
        frmMain->show();
        QVERIFY(QDir(Path("Reports/field")).removeRecursively());
        QVERIFY(receiver.Send("52:50000214365\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(frmMain->StatusText().contains("1 line waiting"), 5000);
        CloseErrorReports();

        // The predicate matches the box text, so this handler answers only the question about lost
        // lines.
        const auto answer = [](QMessageBox::StandardButton button) {
            WhenModal<QMessageBox>([button](QMessageBox* box) { box->button(button)->click(); },
                                   5000, [](QMessageBox* box) {
                                       return box->text().contains("Close anyway and lose them?");
                                   });
        };
        // The question about stopping the test comes first.
        const auto confirmQuit = [] {
            // Answers only the stop-and-quit question, which always comes first.
            WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); },
                                   5000, [](QMessageBox* box) {
                                       return box->text().contains("Stop recording and quit?");
                                   });
        };
        // Both handlers are registered before close(), since close() blocks on each box in turn.
        confirmQuit();
        answer(QMessageBox::No);
        QVERIFY(!frmMain->close());
        QVERIFY(frmMain->isVisible());
        QVERIFY(IsRecording());
        // The waiting line survives a close that was declined.
        QCOMPARE(frmMain->Recorder().WaitingCount(), std::size_t{1});

        // Once the folder is back the line is written and the window closes
        // without a question about lost lines.
        QVERIFY(QDir().mkpath(Path("Reports/field")));
        // Only the first question is answered now. Had the loss question come, no handler would
        // answer it and close() would not return.
        confirmQuit();
        QVERIFY(frmMain->close());
        QFile records(Path("Reports/field/day1.crf"));
        QVERIFY(records.open(QIODevice::ReadOnly));
        // The waiting line reached the file.
        QVERIFY(records.readAll().startsWith("37,"));
    }

    // The port field must fit "999" and stay clear of the start button. An overlong status must be
    // cut with an ellipsis that fits its label, with the full text in its tooltip.
    void portFieldShowsThreeDigitsAndLongStatusIsShortened()
    {
        frmMain->show();
        frmMain->speComPort->SetValue(999);
        auto* edit = frmMain->speComPort->findChild<QLineEdit*>();
        QVERIFY(edit != nullptr);
        QVERIFY(edit->fontMetrics().horizontalAdvance("999") < edit->contentsRect().width());
        // The field stays clear of the start button.
        QVERIFY(frmMain->speComPort->geometry().right() < frmMain->btnStartStop->geometry().left());

        TPseudoTerminal receiver;
        // Three folder levels of 40 characters each make the status text too long for the label.
        const QString folder = QString(40, 'a') + "/" + QString(40, 'b') + "/" + QString(40, 'c');
        QVERIFY(QDir(Path("Reports")).mkpath(folder));
        StartInto(folder + "/site.crf", receiver);
        const QString full = "Test in Progress - Writing to File " + Path("Reports/" + folder + "/site.crf");
        QCOMPARE(frmMain->StatusText(), full);
        auto* status = frmMain->sbStatus->findChild<QLabel*>();
        QVERIFY(status->text().startsWith("Test in Progress"));
        QVERIFY(status->text().endsWith("site.crf"));
        // U+2026 is the ellipsis character, inserted where the text was shortened.
        QVERIFY(status->text().contains(QChar(0x2026)));
        QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) <= status->contentsRect().width());
        QCOMPARE(status->toolTip(), full);
        // The long status does not make the window grow.
        QCOMPARE(frmMain->size(), QSize(718, 387));
        frmMain->btnStartStop->click();
        // The tooltip is cleared when the test stops.
        QVERIFY(status->toolTip().isEmpty());
    }

    void f1ShowsTheMainTopicAndCtrlQQuits()
    {
        // A help file with two anchors; F1 on the main window must open its first topic.
        QFile help(Path("main.hlp"));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.write("<html><body><p><a name=\"topic1\">Main</a></p>"
                   "<p><a name=\"topic5\">Coverage reports</a></p></body></html>");
        help.close();
        SetApplicationHelpFile(Local(Path("main.hlp")));
        frmMain->show();
        frmMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        // The key goes to the button, so F1 is handled for the whole window, not just one control.
        QTest::keyClick(frmMain->btnStartStop, Qt::Key_F1);
        QTRY_VERIFY(HelpViewer() != nullptr && HelpViewer()->isVisible());
        QCOMPARE(HelpViewer()->Browser()->source().fragment(), QStringLiteral("topic1"));
        HelpViewer()->hide();

        frmMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        QSignalSpy closed(frmMain, &TfrmMain::Closed);
        // Ctrl+Q closes the window at once when idle; the spy sees Closed right away.
        QTest::keyClick(frmMain->btnStartStop, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!frmMain->isVisible());
    }

    // The question names the record file and defaults to No. No keeps recording, and Yes stops it
    // and closes the window.
    void closingDuringATestAsksAndNoKeepsRecording()
    {
        TPseudoTerminal receiver;
        StartInto("closing.crf", receiver);
        QVERIFY(IsRecording());
        frmMain->show();

        QString question;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        const auto answer = [&](QMessageBox::StandardButton button) {
            // button is copied into the handler, since answer returns before the box shows.
            WhenModal<QMessageBox>([&, button](QMessageBox* box) {
                question = box->text();
                defaultButton = box->standardButton(box->defaultButton());
                box->button(button)->click();
            });
        };
        answer(QMessageBox::No);
        QVERIFY(!frmMain->close());
        QVERIFY(question.contains("Stop recording and quit?"));
        QVERIFY(question.contains(Path("Reports/closing.crf")));
        // No is the default, so pressing Enter keeps the test running.
        QCOMPARE(defaultButton, QMessageBox::No);
        QVERIFY(frmMain->isVisible());
        QVERIFY(IsRecording());
        QCOMPARE(frmMain->btnStartStop->text(), QString("Stop Acquisition"));

        QSignalSpy closed(frmMain, &TfrmMain::Closed);
        answer(QMessageBox::Yes);
        QVERIFY(frmMain->close());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!IsRecording());
    }

    // When idle, close() must not ask. Any modal widget still open after 500 ms is closed and
    // flagged.
    void closingWhenIdleAsksNothing()
    {
        frmMain->show();
        // A question would block close(): this answers it, and tells.
        bool asked = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [&asked] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                asked = true;
                modal->close();
            }
        });
        // If a question did block close(), this timer ends it, so the test fails rather than
        // hangs.
        guard.start(500);
        QSignalSpy closed(frmMain, &TfrmMain::Closed);
        QVERIFY(frmMain->close());
        guard.stop();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!asked);
    }

    // Dropping a record file on the log opens its report. The upper-case extension and the space
    // in the name are both accepted.
    void droppedRecordFileOpensItsReport()
    {
        const QString file = Path("dropped day.CRF");
        {
            QFile records(file);
            QVERIFY(records.open(QIODevice::WriteOnly));
            // The file is closed at the end of this block, before it is dropped.
            records.write("7,1414310400,90,False,False,1234,,A01234FFFFFF\r\n");
        }
        frmMain->show();
        // Through the log that sits under the mouse; other files are refused.
        QWidget* target = frmMain->memProgress->viewport();
        // A drag with only a text file is refused. A drag holding at least one record file is
        // accepted.
        QVERIFY(!DragFilesOver(target, {Path("notes.txt")}));
        QVERIFY(DragFilesOver(target, {Path("notes.txt"), file}));

        bool shown = false;
        int rows = 0;
        WhenModal<TdlgAnalysis>([&](TdlgAnalysis* report) {
            shown = true;
            QTRY_COMPARE_WITH_TIMEOUT(report->grdReport->RowCount(), 2, 5000);
            rows = report->grdReport->RowCount();
            report->reject();
        });
        // In a mixed drop, the text file is passed over and the record file opens.
        QVERIFY(DropFiles(target, {Path("notes.txt"), file}));
        QTRY_VERIFY_WITH_TIMEOUT(shown, 5000);
        QCOMPARE(rows, 2);
        // The report is opened on the dropped file, with the same settings file and help context
        // as from the Analyse button.
        QCOMPARE(dlgAnalysis->RecordFileName, Local(file));
        QCOMPARE(dlgAnalysis->SettingsFileName, Settings());
        QCOMPARE(dlgAnalysis->HelpContextID, 5);
    }
};

// Builds a main that runs every private slot, with init and cleanup around each. The moc include
// is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
