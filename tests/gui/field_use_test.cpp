// The main window and the report window in the field: quiet sensors while
// recording, the report window during a test, the receiver picker.

#include "acquisition/AsyncDm.h"
#include "acquisition/PacketEncoder.h"
#include "analysis/FollowSettings.h"
#include "analysis/GapSettings.h"
#include "analysis/SurveyDetails.h"
#include "windows/report/TmAnalysis.h"
#include "support/ui/ProgramFolder.h"
#include "windows/main/ReceiverPicker.h"
#include "windows/main/TmMain.h"
#include "app/Windows.h"
#include "records/Coverage.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/StringGrid.h"
#include "testing/ReportWindowOpen.h"
#include "testing/WindowTestSupport.h"

#include <QDir>
#include <QFile>
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace testsupport;

namespace {

std::string SensorLine(int id, int rssi = 90)
{
    TReceiverPacket packet;
    packet.ID = static_cast<std::uint8_t>(id);
    packet.RSSI = static_cast<std::uint8_t>(rssi);
    return EncodeReceiverLine(packet);
}

std::string Record(int id, std::int64_t time)
{
    return std::to_string(id) + "," + std::to_string(time) + ",90,False,False,0,,123456FFFFFF\r\n";
}

void AppendText(const QString& path, const std::string& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(QByteArray::fromStdString(text));
}

QList<bool> MutedRows()
{
    QList<bool> muted;
    for (int row = 1; row < dlgAnalysis->grdReport->RowCount(); ++row)
        muted << dlgAnalysis->grdReport->RowMuted(row);
    return muted;
}

} // namespace

class FieldUseTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FFolder;
    QString FOldCurrent;
    TDateTime FClock = EncodeDateTime(2026, 12, 14, 9, 0, 0);

    QString Path(const QString& name) const { return FFolder->filePath(name); }
    std::string Settings() const { return Local(Path("tm.ini")); }
    void StartInto(const QString& name, TPseudoTerminal& receiver)
    {
        IniWriteString(Settings(), "Ports", "COM3", receiver.Path());
        frmMain->speComPort->SetValue(3);
        AnswerFileDialog(Path("Reports/" + name));
        frmMain->btnStartStop->click();
    }
    QStringList LogLinesWith(const QString& text) const
    {
        return frmMain->memProgress->toPlainText().split('\n').filter(text);
    }
    // Sends the lines of the given sensors at the test's clock and waits
    // until the log has shown them.
    void Hear(TPseudoTerminal& receiver, std::initializer_list<int> ids)
    {
        const int before = LogLinesWith("ID=").size();
        std::string text;
        for (int id : ids)
            text += SensorLine(id);
        QVERIFY(receiver.Send(text));
        QTRY_COMPARE_WITH_TIMEOUT(LogLinesWith("ID=").size(), before + static_cast<int>(ids.size()),
                                  5000);
    }
    void AdvanceClock(int seconds) { FClock += seconds / 86400.0; }

private slots:
    void init()
    {
        FFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(FFolder->isValid());
        FOldCurrent = QDir::currentPath();
        QDir::setCurrent(FFolder->path());
        SetProgramFolder(Local(FFolder->path()));
        CreateApplicationWindows();
        FClock = EncodeDateTime(2026, 12, 14, 9, 0, 0);
        frmMain->SetClock([this] { return FClock; });
    }

    void cleanup()
    {
        DestroyApplicationWindows();
        SetRecording(false);
        ReceiveBuffer = {};
        QDir::setCurrent(FOldCurrent);
        FFolder.reset();
    }

    void twoSensorsGoQuietAndOneComesBack()
    {
        TGapSettings gaps;
        gaps.GapSeconds = 60;
        WriteGapSettings(Settings(), gaps);
        TPseudoTerminal receiver;
        StartInto("quiet.crf", receiver);
        QVERIFY(IsRecording());
        QCOMPARE(frmMain->QuietStatusText(), QString());

        Hear(receiver, {5, 148, 200});
        AdvanceClock(40);
        Hear(receiver, {5});
        AdvanceClock(21); // 61 s after 148 and 200 were last heard
        frmMain->tmrProcessTickTimer();
        QCOMPARE(LogLinesWith("not heard"),
                 QStringList({"14/Dec/26 09:01:01,Sensor 148 not heard for 1 min",
                              "14/Dec/26 09:01:01,Sensor 200 not heard for 1 min"}));
        QCOMPARE(frmMain->QuietStatusText(), QString("2 sensors quiet"));
        // Told once, however many ticks pass.
        frmMain->tmrProcessTickTimer();
        QTest::qWait(1100);
        QCOMPARE(LogLinesWith("not heard").size(), 2);

        AdvanceClock(30);
        Hear(receiver, {148, 5});
        QCOMPARE(LogLinesWith("heard again"),
                 QStringList({"14/Dec/26 09:01:31,Sensor 148 heard again after 1 min"}));
        QCOMPARE(frmMain->QuietStatusText(), QString("1 sensor quiet"));
        // The record of that line carries the time of its log line.
        QTRY_VERIFY_WITH_TIMEOUT(LoadLinesFromFile(Local(Path("Reports/quiet.crf"))).size() == 6u,
                                 5000);
        const auto records = LoadLinesFromFile(Local(Path("Reports/quiet.crf")));
        QCOMPARE(QString::fromStdString(records[4].substr(0, records[4].find(',', 4))),
                 QString::fromStdString("148," + DateTimeToRecordTime(FClock)));

        frmMain->btnStartStop->click();
        QVERIFY(!IsRecording());
        QCOMPARE(frmMain->QuietStatusText(), QString());
    }

    void anExpectedSensorNeverHeardGoesQuietToo()
    {
        TGapSettings gaps;
        gaps.GapSeconds = 60;
        WriteGapSettings(Settings(), gaps);
        QVERIFY(QDir().mkpath(Path("Reports")));
        TSurveyDetails details;
        details.ExpectedIDs = {5, 77};
        WriteSurveyDetails(SurveyDetailsFileName(Local(Path("Reports/expected.crf"))), details);
        TPseudoTerminal receiver;
        StartInto("expected.crf", receiver);
        QVERIFY(IsRecording());

        Hear(receiver, {5});
        AdvanceClock(40);
        Hear(receiver, {5});
        AdvanceClock(21); // 61 s into the test, 77 never heard
        frmMain->tmrProcessTickTimer();
        QCOMPARE(LogLinesWith("not heard"),
                 QStringList({"14/Dec/26 09:01:01,Sensor 77 not heard for 1 min since the test started"}));
        QCOMPARE(frmMain->QuietStatusText(), QString("1 sensor quiet"));
        frmMain->btnStartStop->click();
    }

    void followingAFinishedFileMeasuresQuietByItsLastLine()
    {
        // A survey of years ago: 1 was last heard 1000 s before the end,
        // 2 500 s, 3 at the end. By the clock every sensor would be quiet.
        const std::int64_t end = 1'400'000'000;
        AppendText(Path("old.crf"), Record(1, end - 1000) + Record(2, end - 500) + Record(3, end));
        WriteFollowSetting(Settings(), true);
        OpenReportWindow(Path("old.crf"), Settings());
        QVERIFY(dlgAnalysis->mnuFollow->isChecked());
        QCOMPARE(MutedRows(), QList<bool>({true, false, false}));
        QCOMPARE(dlgAnalysis->QuietReferenceTime(), static_cast<std::int32_t>(end));
        // Follow looks at the file every second; it does not grow.
        QTest::qWait(2500);
        QCOMPARE(MutedRows(), QList<bool>({true, false, false}));

        // It grows: it is being written, and the clock is the measure.
        AppendText(Path("old.crf"), Record(3, end + 10));
        QTRY_COMPARE_WITH_TIMEOUT(MutedRows(), QList<bool>({true, true, true}), 5000);
        QVERIFY(dlgAnalysis->QuietReferenceTime() >= DateTimeToRecordSeconds(Now()) - 5);
        dlgAnalysis->close();

        // Shown again, it is a finished file until it grows again.
        OpenReportWindow(Path("old.crf"), Settings());
        QCOMPARE(MutedRows(), QList<bool>({true, false, false}));
        dlgAnalysis->close();
    }

    void theReportWindowShowsTheTestAndStopsIt()
    {
        TPseudoTerminal receiver;
        StartInto("live.crf", receiver);
        Hear(receiver, {7, 8});
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->Recorder().WrittenCount(), std::size_t{2}, 5000);

        bool shown = false;
        QString during;
        bool stopEnabled = false;
        QString after;
        bool stopEnabledAfter = true;
        bool visibleAfter = true;
        WhenModal<TdlgAnalysis>([&](TdlgAnalysis* report) {
            shown = true;
            QTRY_VERIFY_WITH_TIMEOUT(report->lblRecording->isVisible(), 5000);
            during = report->lblRecording->text();
            stopEnabled = report->mnuStopAcquisition->isEnabled();
            report->mnuStopAcquisition->trigger();
            after = report->lblRecording->text();
            stopEnabledAfter = report->mnuStopAcquisition->isEnabled();
            visibleAfter = report->lblRecording->isVisible();
            report->reject();
        });
        frmMain->OpenRecordFile(Local(Path("Reports/live.crf")));
        QVERIFY(shown);
        QCOMPARE(during, QString("Recording to %1 - 2 lines recorded").arg(Path("Reports/live.crf")));
        QVERIFY(stopEnabled);
        QVERIFY(!IsRecording());
        QCOMPARE(frmMain->btnStartStop->text(), QString("Start Acquisition"));
        QCOMPARE(after, QString("No test in progress"));
        QVERIFY(!stopEnabledAfter);
        QVERIFY(!visibleAfter);
    }

    void choosingAReceiverMapsTheCurrentPortNumber()
    {
        // A simulated receiver where the demo puts its link, and a
        // pseudo-terminal that tm.ini already maps to port 3.
        TPseudoTerminal simulated;
        TPseudoTerminal mapped;
        QTemporaryDir demo(QDir::tempPath() + "/telmora-demo.XXXXXX");
        QVERIFY(demo.isValid());
        const QString link = demo.filePath("receiver");
        QVERIFY(QFile::link(QString::fromStdString(simulated.Path()), link));
        IniWriteString(Settings(), "Ports", "COM3", mapped.Path());
        frmMain->speComPort->SetValue(5);

        QStringList listed;
        QString current;
        WhenModal<TfrmReceivers>([&](TfrmReceivers* picker) {
            for (int i = 0; i < picker->lstDevices->topLevelItemCount(); ++i)
                listed << picker->lstDevices->topLevelItem(i)->text(0);
            QVERIFY(picker->SelectPath(Local(link)));
            picker->btnUse->click();
        });
        frmMain->btnPickReceiver->click();
        QVERIFY2(listed.contains(link + QStringLiteral(" \u2192 ") + QString::fromStdString(simulated.Path())),
                 qPrintable(listed.join(" | ")));
        QVERIFY2(listed.contains(QString::fromStdString(mapped.Path())), qPrintable(listed.join(" | ")));
        // Written as a hand edit would be; the port number stays.
        QCOMPARE(QString::fromStdString(IniReadString(Settings(), "Ports", "COM5", "")), link);
        QCOMPARE(QString::fromStdString(IniReadString(Settings(), "Ports", "COM3", "")),
                 QString::fromStdString(mapped.Path()));
        QCOMPARE(frmMain->speComPort->Value(), 5);
        QCOMPARE(frmMain->lblPortDevice->toolTip(), QStringLiteral("Port 5 opens ") + link);

        // Opened again, the list marks the device of port 5; Cancel writes nothing.
        WhenModal<TfrmReceivers>([&](TfrmReceivers* picker) {
            for (const TSerialDevice& device : picker->Devices()) {
                if (device.Current)
                    current = QString::fromStdString(device.Path);
            }
            // The picture in docs/ is taken here.
            if (const char* shot = std::getenv("TELMORA_PICKER_SCREENSHOT")) {
                QTest::qWait(200);
                picker->grab().save(QString::fromLocal8Bit(shot));
            }
            picker->btnCancel->click();
        });
        IniWriteString(Settings(), "Ports", "COM5", Local(link));
        frmMain->btnPickReceiver->click();
        QCOMPARE(current, link);
        QCOMPARE(QString::fromStdString(IniReadString(Settings(), "Ports", "COM5", "")), link);
    }
};

QTEST_MAIN(FieldUseTest)
#include "field_use_test.moc"
