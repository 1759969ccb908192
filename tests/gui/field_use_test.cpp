// The main window and the report window in the field: quiet sensors while
// recording, the report window during a test, the receiver picker.

#include "acquisition/AsyncDm.h"
#include "acquisition/PacketEncoder.h"
#include "analysis/FollowSettings.h"
#include "analysis/GapSettings.h"
#include "windows/main/TmMainQuietWatch.h"
#include "windows/main/LiveView.h"
#include "analysis/SurveyDetails.h"
#include "windows/report/TmAnalysis.h"
#include "windows/report/RecordingFeature.h"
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
#include <QCheckBox>
#include <QPushButton>
#include <QStatusBar>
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
    // Every 10 s from..to: the sensors that send at that time heard, then
    // the window's tick.
    void Every10s(TPseudoTerminal& receiver, int from, int to, const std::function<std::vector<int>(int)>& sending)
    {
        for (int t = from; t <= to; t += 10) {
            FClock = EncodeDateTime(2026, 12, 14, 9, 0, 0) + t / 86400.0;
            const std::vector<int> ids = sending(t);
            if (!ids.empty()) {
                const int before = LogLinesWith("ID=").size();
                std::string text;
                for (int id : ids)
                    text += SensorLine(id);
                QVERIFY(receiver.Send(text));
                // The window's tick read by hand, not waited for.
                QElapsedTimer waited;
                waited.start();
                while (LogLinesWith("ID=").size() < before + static_cast<int>(ids.size())
                       && waited.elapsed() < 5000) {
                    QTest::qWait(2);
                    frmMain->tmrProcessTickTimer();
                }
                QCOMPARE(LogLinesWith("ID=").size(), before + static_cast<int>(ids.size()));
            }
            frmMain->tmrProcessTickTimer();
        }
    }
    QStringList QuietList() const
    {
        QStringList rows;
        QTreeWidget* list = frmMain->QuietWatch().lstQuiet;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + " " + list->topLevelItem(i)->text(1);
        return rows;
    }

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
        AdvanceClock(21); // 61 s after 148 and 200 were last heard, 5 still heard
        Hear(receiver, {5});
        frmMain->tmrProcessTickTimer();
        QCOMPARE(LogLinesWith("not heard"),
                 QStringList({"14/Dec/26 09:01:01,\u25BC Sensor 148 not heard for 1 min",
                              "14/Dec/26 09:01:01,\u25BC Sensor 200 not heard for 1 min"}));
        QCOMPARE(frmMain->QuietStatusText(), QString("2 sensors quiet"));
        // Told once, however many ticks pass.
        frmMain->tmrProcessTickTimer();
        QTest::qWait(1100);
        QCOMPARE(LogLinesWith("not heard").size(), 2);

        AdvanceClock(30);
        Hear(receiver, {148, 5});
        QCOMPARE(LogLinesWith("heard again"),
                 QStringList({"14/Dec/26 09:01:31,\u25B2 Sensor 148 heard again after 1 min"}));
        QCOMPARE(frmMain->QuietStatusText(), QString("1 sensor quiet"));
        // The record of that line carries the time of its log line.
        QTRY_VERIFY_WITH_TIMEOUT(LoadLinesFromFile(Local(Path("Reports/quiet.crf"))).size() == 7u,
                                 5000);
        const auto records = LoadLinesFromFile(Local(Path("Reports/quiet.crf")));
        QCOMPARE(QString::fromStdString(records[5].substr(0, records[5].find(',', 4))),
                 QString::fromStdString("148," + DateTimeToRecordTime(FClock)));

        frmMain->btnStartStop->click();
        QVERIFY(!IsRecording());
        QCOMPARE(frmMain->QuietStatusText(), QString());
    }

    void liveViewShowsTheQuietSensorsRedAndFirst()
    {
        TGapSettings gaps;
        gaps.GapSeconds = 60;
        WriteGapSettings(Settings(), gaps);
        TPseudoTerminal receiver;
        StartInto("live.crf", receiver);
        QVERIFY(IsRecording());
        TLiveView& view = frmMain->LiveView();
        frmMain->btnLiveView->click();
        QVERIFY(view.isVisible());
        const auto shadeOf = [&view](std::int32_t id) {
            for (const TLiveSensor& sensor : view.Sensors())
                if (sensor.ID == id)
                    return sensor.Shade;
            return TMarkerShade::NeverHeard;
        };

        Hear(receiver, {5, 148, 200});
        frmMain->tmrProcessTickTimer();
        QCOMPARE(view.Sensors().size(), std::size_t{3});
        QCOMPARE(shadeOf(148), TMarkerShade::Green);
        AdvanceClock(40);
        Hear(receiver, {5});
        AdvanceClock(20); // 148 and 200 silent for the threshold: amber, not quiet
        Hear(receiver, {5});
        frmMain->tmrProcessTickTimer();
        QCOMPARE(shadeOf(148), TMarkerShade::Amber);
        QCOMPARE(shadeOf(200), TMarkerShade::Amber);
        QCOMPARE(view.lstQuiet->headerItem()->text(0), QString("Quiet now (0)"));
        AdvanceClock(1); // one second past it: red, and first in the list
        Hear(receiver, {5});
        frmMain->tmrProcessTickTimer();
        QCOMPARE(shadeOf(148), TMarkerShade::Red);
        QCOMPARE(shadeOf(200), TMarkerShade::Red);
        QCOMPARE(shadeOf(5), TMarkerShade::Green);
        QCOMPARE(view.QuietOrder(), (std::vector<std::int32_t>{148, 200, 5}));
        QCOMPARE(view.lstQuiet->headerItem()->text(0), QString("Quiet now (2)"));
        QCOMPARE(view.lstQuiet->topLevelItem(0)->foreground(0).color(), QColor(0x9c, 0x00, 0x06));
        QCOMPARE(view.lstQuiet->topLevelItem(2)->text(2), QString("90"));
        // The tiles in ID order, painted in their colours.
        view.resize(600, 400);
        const QImage board = view.Board->grab().toImage();
        QCOMPARE(board.pixelColor(6, 6), MarkerColour(TMarkerShade::Green));
        // The receiver's state apart: heard until now, then silent.
        QVERIFY(view.lblReceiver->text().startsWith("Receiver: last line"));
        AdvanceClock(61);
        frmMain->tmrProcessTickTimer();
        QCOMPARE(view.lblReceiver->text(), QString("Receiver heard nothing for 1 min"));
        // Large type: the board's text grows.
        const int before = view.lstQuiet->font().pixelSize();
        view.chkLarge->setChecked(true);
        QVERIFY(view.Board->Large());
        QVERIFY(view.lstQuiet->font().pixelSize() > before);
        frmMain->btnStartStop->click();
    }

    void aReceiverSilenceIsOneLineEachWay()
    {
        // Quiet after 60 s. Sensors 1 to 5 every 10 s; 4 and 5 stop after
        // 20 s. The receiver hears nothing from 100 s to 200 s.
        WriteQuietSeconds(Settings(), 60);
        frmMain->show(); // laid out as the user sees it
        TPseudoTerminal receiver;
        StartInto("silence.crf", receiver);
        QVERIFY(IsRecording());
        QVERIFY(!frmMain->QuietWatch().lstQuiet->isHidden());
        QCOMPARE(frmMain->memProgress->width() + frmMain->QuietWatch().lstQuiet->width(), frmMain->width());
        const auto sending = [](int t) {
            if (t > 100 && t < 200)
                return std::vector<int>{};
            return t <= 20 ? std::vector<int>{1, 2, 3, 4, 5} : std::vector<int>{1, 2, 3};
        };
        Every10s(receiver, 0, 100, sending);
        QCOMPARE(LogLinesWith("not heard").size(), 2); // 4 and 5, at 90 s
        Every10s(receiver, 110, 190, sending);
        QCOMPARE(LogLinesWith("Receiver heard nothing"),
                 QStringList({"14/Dec/26 09:02:50,\u25BC Receiver heard nothing for 1 min"}));
        // The status bar names the receiver first, ahead of the test's own text.
        QCOMPARE(frmMain->QuietStatusText(), QString("Receiver heard nothing for 1 min; 2 sensors quiet"));
        QLabel* quietLabel = frmMain->QuietWatch().lblQuiet;
        QVERIFY(!quietLabel->isHidden());
        for (QLabel* other : frmMain->sbStatus->findChildren<QLabel*>()) {
            if (other != quietLabel && !other->isHidden())
                QVERIFY(quietLabel->x() < other->x());
        }
        QCOMPARE(QuietList(), QStringList({"Receiver 1 min", "Sensor 4 2 min", "Sensor 5 2 min"}));
        // Reached with the keyboard: Tab from the log goes to the list.
        frmMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        frmMain->memProgress->setFocus();
        QTest::keyClick(frmMain->memProgress, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frmMain->QuietWatch().lstQuiet));
        if (const char* shot = std::getenv("TELMORA_MAIN_SCREENSHOT")) {
            QTest::qWait(200);
            frmMain->grab().save(QString::fromLocal8Bit(shot));
        }

        Every10s(receiver, 200, 300, sending);
        QCOMPARE(LogLinesWith("Receiver heard again"),
                 QStringList({"14/Dec/26 09:03:20,\u25B2 Receiver heard again after 1 min"}));
        QCOMPARE(LogLinesWith("Receiver").size(), 2);
        // No sensor was said to be quiet for the receiver's silence.
        QCOMPARE(LogLinesWith("not heard").size(), 2);
        const QStringList log = frmMain->memProgress->toPlainText().split('\n');
        const qsizetype silent = log.indexOf(LogLinesWith("Receiver heard nothing").value(0));
        const qsizetype back = log.indexOf(LogLinesWith("Receiver heard again").value(0));
        QVERIFY(silent > 0 && back > silent);
        QCOMPARE(log.mid(silent + 1, back - silent - 1).filter("Sensor"), QStringList());
        QCOMPARE(frmMain->QuietStatusText(), QString("2 sensors quiet"));

        // A shorter threshold is taken up at once: 3 stops, and is quiet
        // at the first line more than 30 s later.
        WriteQuietSeconds(Settings(), 30);
        Every10s(receiver, 310, 350, [](int) { return std::vector<int>{1, 2}; });
        QCOMPARE(LogLinesWith("Sensor 3 not heard"),
                 QStringList({"14/Dec/26 09:05:40,\u25BC Sensor 3 not heard for 40 s"}));

        frmMain->btnStartStop->click();
        QCOMPARE(frmMain->QuietStatusText(), QString());
        QVERIFY(frmMain->QuietWatch().lstQuiet->isHidden());
        QCOMPARE(frmMain->memProgress->width(), frmMain->width());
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
        Hear(receiver, {5});
        frmMain->tmrProcessTickTimer();
        QCOMPARE(LogLinesWith("not heard"),
                 QStringList({"14/Dec/26 09:01:01,\u25BC Sensor 77 not heard for 1 min since the test started"}));
        QCOMPARE(frmMain->QuietStatusText(), QString("1 sensor quiet"));
        frmMain->btnStartStop->click();
    }

    void onlyAFileBeingWrittenMutesItsQuietRows()
    {
        // A survey of years ago: 1 was last heard 1000 s before the end,
        // 2 500 s, 3 at the end. By the clock every sensor would be quiet.
        const std::int64_t end = 1'400'000'000;
        AppendText(Path("old.crf"), Record(1, end - 1000) + Record(2, end - 500) + Record(3, end));
        WriteFollowSetting(Settings(), true);
        WriteQuietSeconds(Settings(), 2);
        OpenReportWindow(Path("old.crf"), Settings());
        QVERIFY(dlgAnalysis->mnuFollow->isChecked());
        // Finished: the rows keep their look, and nothing is said above them.
        QCOMPARE(MutedRows(), QList<bool>({false, false, false}));
        QVERIFY(!dlgAnalysis->Feature<TReportRecording>()->lblRecording->isVisible());
        QCOMPARE(dlgAnalysis->Feature<TReportRecording>()->QuietReferenceTime(), static_cast<std::int32_t>(end));

        // It grows: it is being written, and the clock is the measure.
        AppendText(Path("old.crf"), Record(3, end + 10));
        QTRY_COMPARE_WITH_TIMEOUT(MutedRows(), QList<bool>({true, true, true}), 5000);
        QVERIFY(dlgAnalysis->Feature<TReportRecording>()->QuietReferenceTime() >= DateTimeToRecordSeconds(Now()) - 5);

        // Not grown for longer than the quiet threshold: the rows take their
        // own look again, and the line above them says since when.
        QTRY_COMPARE_WITH_TIMEOUT(MutedRows(), QList<bool>({false, false, false}), 6000);
        QVERIFY(dlgAnalysis->Feature<TReportRecording>()->lblRecording->isVisible());
        QVERIFY2(QRegularExpression("^File not growing since \\d\\d:\\d\\d:\\d\\d$")
                     .match(dlgAnalysis->Feature<TReportRecording>()->lblRecording->text())
                     .hasMatch(),
                 qPrintable(dlgAnalysis->Feature<TReportRecording>()->lblRecording->text()));
        dlgAnalysis->close();

        // Shown again, it is a finished file until it grows again.
        OpenReportWindow(Path("old.crf"), Settings());
        QCOMPARE(MutedRows(), QList<bool>({false, false, false}));
        dlgAnalysis->close();
    }

    void theReportWindowFollowsTheTestAndStopsIt()
    {
        // Follow is off in tm.ini; the test's lines are hours old by the
        // computer's clock, so every sensor is quiet while the test runs.
        WriteFollowSetting(Settings(), false);
        TPseudoTerminal receiver;
        StartInto("live.crf", receiver);
        Hear(receiver, {7, 8});
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->Recorder().WrittenCount(), std::size_t{2}, 5000);

        bool shown = false;
        bool following = false;
        int rowsFollowed = 0;
        QList<bool> mutedDuring;
        QString during;
        bool stopEnabled = false;
        QString after;
        QList<bool> mutedAfter;
        bool stopEnabledAfter = true;
        bool visibleAfter = false;
        WhenModal<TdlgAnalysis>([&](TdlgAnalysis* report) {
            shown = true;
            QTRY_VERIFY_WITH_TIMEOUT(report->Feature<TReportRecording>()->lblRecording->isVisible(), 5000);
            following = report->mnuFollow->isChecked();
            // A line of a new sensor reaches the table with no click.
            Hear(receiver, {9});
            QTRY_COMPARE_WITH_TIMEOUT(report->grdReport->RowCount(), 4, 5000);
            rowsFollowed = report->grdReport->RowCount() - 1;
            mutedDuring = MutedRows();
            QTRY_VERIFY_WITH_TIMEOUT(report->Feature<TReportRecording>()->lblRecording->text().contains("3 lines"), 5000);
            during = report->Feature<TReportRecording>()->lblRecording->text();
            stopEnabled = report->Feature<TReportRecording>()->mnuStopAcquisition->isEnabled();
            report->Feature<TReportRecording>()->mnuStopAcquisition->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(MutedRows(), QList<bool>({false, false, false}), 5000);
            mutedAfter = MutedRows();
            after = report->Feature<TReportRecording>()->lblRecording->text();
            stopEnabledAfter = report->Feature<TReportRecording>()->mnuStopAcquisition->isEnabled();
            visibleAfter = report->Feature<TReportRecording>()->lblRecording->isVisible();
            report->reject();
        });
        frmMain->OpenRecordFile(Local(Path("Reports/live.crf")));
        QVERIFY(shown);
        QVERIFY(following);
        // For that opening only: the stored choice stays.
        QVERIFY(!ReadFollowSetting(Settings()));
        QCOMPARE(rowsFollowed, 3);
        QCOMPARE(mutedDuring, QList<bool>({true, true, true}));
        QCOMPARE(during, QString("Recording to %1 - 3 lines recorded, the last at 09:00:00")
                             .arg(Path("Reports/live.crf")));
        QVERIFY(stopEnabled);
        QVERIFY(!IsRecording());
        QCOMPARE(frmMain->btnStartStop->text(), QString("Start Acquisition"));
        QCOMPARE(mutedAfter, QList<bool>({false, false, false}));
        QVERIFY2(QRegularExpression("^Test stopped at \\d\\d:\\d\\d:\\d\\d$").match(after).hasMatch(),
                 qPrintable(after));
        QVERIFY(!stopEnabledAfter);
        QVERIFY(visibleAfter);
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
