// The main window in the field: quiet sensors while recording.

#include "acquisition/AsyncDm.h"
#include "acquisition/PacketEncoder.h"
#include "analysis/GapSettings.h"
#include "app/ProgramFolder.h"
#include "app/TmMain.h"
#include "app/Windows.h"
#include "records/Coverage.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ui/SpinEdit.h"
#include "testing/WindowTestSupport.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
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

};

QTEST_MAIN(FieldUseTest)
#include "field_use_test.moc"
