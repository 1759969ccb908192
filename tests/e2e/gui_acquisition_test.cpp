// End to end: the receiver simulator on a pseudo-terminal, the main window
// acquiring from it, and the record file that results.

#include "acquisition/AsyncDm.h"
#include "acquisition/PacketDecoder.h"
#include "support/ui/ProgramFolder.h"
#include "windows/main/TmMain.h"
#include "app/Windows.h"
#include "records/Coverage.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ui/SpinEdit.h"
#include "testing/WindowTestSupport.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace testsupport;

namespace {

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// What a record line must hold for a line the receiver sent: every field
// but the time, which is the acquiring machine's.
QString ExpectedRecord(const QString& sent)
{
    const TDecodedLine decoded = DecodeReceivedLine(sent.toStdString());
    QStringList fields = QString::fromStdString(CoverageRecordLine(decoded.Record)).split(',');
    fields.removeAt(1);
    return fields.join(',');
}

QString WithoutTime(const QString& recordLine)
{
    QStringList fields = recordLine.split(',');
    fields.removeAt(1);
    return fields.join(',');
}

} // namespace

class AcquisitionEndToEnd : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FFolder;
    std::unique_ptr<QProcess> FSimulator;
    QString FOldCurrent;
    int FReceiverAnnouncements = 0;

    QString Path(const QString& name) const { return FFolder->filePath(name); }

    // Starts the simulator registered as port 5 in the program's tm.ini and
    // waits until it names its device.
    void StartSimulator(const QStringList& extra)
    {
        FSimulator = std::make_unique<QProcess>();
        FSimulator->setProcessChannelMode(QProcess::SeparateChannels);
        connect(FSimulator.get(), &QProcess::readyReadStandardOutput, this, [this] {
            FReceiverAnnouncements += FSimulator->readAllStandardOutput().count("Receiver on ");
        });
        QStringList args = {"--link", Path("receiver"), "--register", "5", "--settings",
                            Path("tm.ini"), "--seed", "11", "--log", Path("sent.txt")};
        FSimulator->start(TELMORA_SIM, args + extra);
        QVERIFY(FSimulator->waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(FReceiverAnnouncements >= 1, 5000);
    }

    void StartAcquisition()
    {
        CreateApplicationWindows();
        QCOMPARE(frmMain->speComPort->Value(), 5);
        AnswerFileDialog(Path("Reports/survey.crf"));
        frmMain->btnStartStop->click();
        QVERIFY(IsRecording());
    }

    // Waits for the simulator to finish and for the ticks that follow to
    // fetch its last lines, then stops the acquisition.
    void FinishAcquisition(int timeoutMs)
    {
        QTRY_VERIFY_WITH_TIMEOUT(FSimulator->state() == QProcess::NotRunning, timeoutMs);
        QCOMPARE(FSimulator->exitCode(), 0);
        QTest::qWait(2500);
        frmMain->btnStartStop->click();
        QVERIFY(!IsRecording());
    }

private slots:
    void init()
    {
        FFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(FFolder->isValid());
        FOldCurrent = QDir::currentPath();
        QDir::setCurrent(FFolder->path());
        SetProgramFolder(Local(FFolder->path()));
        FReceiverAnnouncements = 0;
    }

    void cleanup()
    {
        if (FSimulator && FSimulator->state() != QProcess::NotRunning) {
            FSimulator->terminate();
            FSimulator->waitForFinished(3000);
        }
        FSimulator.reset();
        DestroyApplicationWindows();
        SetRecording(false);
        ReceiveBuffer = {};
        QDir::setCurrent(FOldCurrent);
        FFolder.reset();
    }

    void recordFileHoldsExactlyWhatTheReceiverSent()
    {
        const int sentLines = 60;
        StartSimulator({"--rate", "40", "--lines", QString::number(sentLines)});
        StartAcquisition();
        FinishAcquisition(20000);

        const QStringList sent = ReadLines(Path("sent.txt"));
        QCOMPARE(sent.size(), sentLines);
        const QStringList records = ReadLines(Path("Reports/survey.crf"));
        QCOMPARE(records.size(), sentLines);
        for (int i = 0; i < sentLines; ++i)
            QCOMPARE(WithoutTime(records[i]), ExpectedRecord(sent[i]));
        // The simulator sends status packets with serial numbers and
        // flagged packets; make sure they travelled.
        QVERIFY(records.filter(QRegularExpression("^\\d+,-?\\d+,\\d+,\\w+,\\w+,[1-9]\\d*,,")).size() > 0);
        // One log line per transmission; the simulator closing its device at
        // the end is a hang-up, reported once.
        const QStringList log = frmMain->memProgress->toPlainText().split('\n');
        QCOMPARE(log.filter(",ID=").size(), sentLines);
        QCOMPARE(log.filter("Receiver lost on ").size(), 1);
    }

    void receiverUnpluggedAndBackLosesNothingAfterItsReturn()
    {
        const int sentLines = 50;
        const int beforeUnplug = 15;
        StartSimulator({"--rate", "40", "--lines", QString::number(sentLines), "--unplug-after",
                        QString::number(beforeUnplug), "--unplug-for", "2"});
        StartAcquisition();

        // The loss is shown once, in the log and the status bar, and the
        // recording stays on.
        QTRY_VERIFY_WITH_TIMEOUT(frmMain->StatusText().contains("/receiver"), 10000);
        QVERIFY(IsRecording());
        QTRY_VERIFY_WITH_TIMEOUT(FReceiverAnnouncements >= 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(frmMain->StatusText().startsWith("Test in Progress - Writing to File "),
                                 10000);
        FinishAcquisition(20000);

        // The unplugging and the simulator's end are each shown once, the
        // return once.
        const QStringList log = frmMain->memProgress->toPlainText().split('\n');
        QCOMPARE(log.filter("Receiver lost on ").size(), 2);
        QCOMPARE(log.filter("Receiver back on ").size(), 1);
        QCOMPARE(log.filter(",ID=").size() + 3, log.size());
        const QStringList sent = ReadLines(Path("sent.txt"));
        QCOMPARE(sent.size(), sentLines);
        const QStringList records = ReadLines(Path("Reports/survey.crf"));

        // Every line sent after the return is there, in order, at the end;
        // before it, the records are the sent lines in order.
        QVERIFY2(records.size() >= sentLines - beforeUnplug,
                 qPrintable(QString("%1 records").arg(records.size())));
        const int tail = sentLines - beforeUnplug;
        for (int i = 0; i < tail; ++i)
            QCOMPARE(WithoutTime(records[records.size() - tail + i]),
                     ExpectedRecord(sent[beforeUnplug + i]));
        for (int i = 0; i < records.size() - tail; ++i)
            QCOMPARE(WithoutTime(records[i]), ExpectedRecord(sent[i]));
    }
};

QTEST_MAIN(AcquisitionEndToEnd)
#include "gui_acquisition_test.moc"
