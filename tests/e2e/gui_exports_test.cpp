// End to end: "Export all raw data" in the report window and telmora-cli
// export-all on the same record file write the same files, byte for byte.

#include "analysis/SensorSummaries.h"
#include "windows/report/TmAnalysis.h"
#include "support/ui/Application.h"
#include "support/ui/StringGrid.h"
#include "testing/TestFiles.h"
#include "testing/WindowTestSupport.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>

#include <memory>

using namespace testsupport;

namespace {

// A survey with what the exports must carry through: IDs and RSSI values
// with leading zeros, repeats, short lines, serial numbers.
QByteArray Survey()
{
    QByteArray text;
    for (int i = 0; i < 5000; ++i) {
        const int id = 1 + (i * 7) % 23;
        const int time = 100000 + i * 13;
        QByteArray rssi = QByteArray::number((i * 11) % 230);
        if (i % 97 == 0)
            rssi.prepend("0");
        QByteArray idText = QByteArray::number(id);
        if (i % 50 == 0)
            idText.prepend("00");
        text += idText + "," + QByteArray::number(time) + "," + rssi + ",False,False,"
            + QByteArray::number(i % 5 == 0 ? 4000 + id : 0) + ",,0102030405FF\r\n";
        if (i % 9 == 0) // a repeat one second later
            text += idText + "," + QByteArray::number(time + 1) + "," + rssi + "\r\n";
    }
    return text;
}

QStringList ExportFiles(const QString& folder)
{
    return QDir(folder).entryList({"Sensor*Export.csv"}, QDir::Files, QDir::Name);
}

} // namespace

class ExportsEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void windowAndToolWriteTheSameFiles()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath("window"));
        QVERIFY(QDir(root.path()).mkpath("tool"));
        const QString windowFolder = root.filePath("window");
        const QString toolFolder = root.filePath("tool");
        for (const QString& folder : {windowFolder, toolFolder}) {
            QFile file(folder + "/survey.crf");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(Survey());
        }
        // A record file in another folder, its exports sent to "tool".
        QVERIFY(QFile::copy(toolFolder + "/survey.crf", root.filePath("elsewhere.crf")));

        dlgAnalysis = new TdlgAnalysis;
        dlgAnalysis->RecordFileName = Local(windowFolder + "/survey.crf");
        dlgAnalysis->SettingsFileName = Local(root.filePath("tm.ini"));
        dlgAnalysis->show();
        QTRY_COMPARE(dlgAnalysis->grdReport->RowCount(), 24);
        WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        dlgAnalysis->mnuExportAllRawData->trigger();
        QCOMPARE(dlgAnalysis->PanelText(1), QStringLiteral("Export Finished"));
        QVERIFY(ErrorReportBox() == nullptr);
        dlgAnalysis->close();
        delete dlgAnalysis;
        dlgAnalysis = nullptr;

        QProcess tool;
        tool.start(
            TELMORA_CLI, {"export-all", root.filePath("elsewhere.crf"), "--dir", toolFolder});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(tool.readAllStandardError(), QByteArray());

        const QStringList written = ExportFiles(windowFolder);
        QCOMPARE(written.size(), 23);
        QVERIFY(written.contains("Sensor1Export.csv"));
        QCOMPARE(ExportFiles(toolFolder), written);
        for (const QString& name : written) {
            const QByteArray bytes = FileBytes(windowFolder + "/" + name);
            QVERIFY2(bytes.endsWith("****END OF DATA****\r\n"), qPrintable(name));
            QVERIFY2(bytes == FileBytes(toolFolder + "/" + name), qPrintable(name));
        }
        // Leading zeros of the RSSI and the repeats made it into the files.
        QVERIFY(FileBytes(windowFolder + "/Sensor1Export.csv").contains(",00,\r\n"));
        int lines = 0;
        for (const QString& name : written)
            lines += static_cast<int>(FileBytes(windowFolder + "/" + name).count("\r\n")) - 2;
        QCOMPARE(lines, 5000 + 556);
    }
};

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    ExportsEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "gui_exports_test.moc"
