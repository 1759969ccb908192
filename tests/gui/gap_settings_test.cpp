// The gap settings dialog, opened from the report window's "Settings": it
// starts from the settings file, stores what OK confirms and recomputes the
// report; Cancel and a settings file that cannot be written change nothing
// in the table.

#include "analysis/SensorSummaries.h"
#include "windows/report/TmAnalysis.h"
#include "windows/TmGaps.h"
#include "app/Windows.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ui/Application.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/StringGrid.h"
#include "testing/ReportWindowOpen.h"
#include "testing/ReportWindowFixture.h"
#include "testing/WindowTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

using namespace testsupport;

namespace {

// Sensor 5 at 1000, 1120 (120 s later), a repeat at 1121 and 1300 (179 s
// after the repeat). With 600 s and repeats ignored: 3 transmissions and no
// gap. With 120 s and repeats counted: 4 transmissions, and the intervals
// of 120 s and 179 s are gaps.
const char* const Records = "5,1000,80,False,False,0,,\r\n"
                            "5,1120,80,False,False,0,,\r\n"
                            "5,1121,80,False,False,0,,\r\n"
                            "5,1300,80,False,False,0,,\r\n";

// What the dialog shows when it opens, then what the user does in it.
struct TGapAnswer {
    QString Text;      // typed into the gap field; null: left as it is
    int Ticked = -1;   // -1: left as it is
    bool Ok = true;
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class GapSettingsTest : public QObject {
    Q_OBJECT

private:
    TReportWindowFixture F;
    QString FShownText;
    bool FShownTicked = false;

    QString Path(const QString& name) const { return F.Path(name); }
    std::string Settings() const { return Local(Path("tm.ini")); }

    void Open(const std::string& settingsFile) { OpenReportWindow(Path("gaps.crf"), settingsFile); }

    // Answers the dialog that "Settings" is about to open, noting what it
    // showed first.
    void Answer(const TGapAnswer& answer)
    {
        WhenModal<TfrmGaps>([this, answer](TfrmGaps* gaps) {
            FShownText = gaps->speGapDuration->Text();
            FShownTicked = gaps->chkIgnoreRepeatedSignals->isChecked();
            if (!answer.Text.isNull()) {
                QLineEdit* edit = gaps->speGapDuration->findChild<QLineEdit*>();
                edit->selectAll();
                edit->del();
                QTest::keyClicks(edit, answer.Text);
            }
            if (answer.Ticked >= 0)
                gaps->chkIgnoreRepeatedSignals->setChecked(answer.Ticked == 1);
            (answer.Ok ? gaps->btnOk : gaps->btnCancel)->click();
        });
    }

    QStringList Row() const
    {
        QStringList cells;
        for (int col = 0; col < 9; ++col)
            cells << QString::fromStdString(dlgAnalysis->grdReport->Cell(col, 1));
        return cells;
    }

private slots:
    void init()
    {
        F.Init();
        WriteFileBytes(Path("gaps.crf"), Records);
    }

    void cleanup()
    {
        F.Cleanup();
    }

    void dialogAsDesigned()
    {
        QCOMPARE(frmGaps->windowTitle(), QStringLiteral("Missed Transmissions"));
        QCOMPARE(frmGaps->size(), QSize(236, 122));
        QCOMPARE(frmGaps->pnlPanel->size(), QSize(226, 66));
        QCOMPARE(frmGaps->Label1->parentWidget(), frmGaps->pnlPanel);
        QCOMPARE(frmGaps->Label1->text(), QStringLiteral("Gap Duration (Seconds)"));
        QCOMPARE(frmGaps->speGapDuration->parentWidget(), frmGaps->pnlPanel);
        QCOMPARE(frmGaps->speGapDuration->MinValue(), 1);
        QCOMPARE(frmGaps->speGapDuration->MaxValue(), 30000);
        QCOMPARE(frmGaps->speGapDuration->MaxLength(), 5);
        QCOMPARE(frmGaps->speGapDuration->Value(), 600);
        QCOMPARE(frmGaps->chkIgnoreRepeatedSignals->text(), QStringLiteral("Ignore Repeated Signals"));
        QCOMPARE(frmGaps->chkIgnoreRepeatedSignals->parentWidget(), frmGaps->pnlPanel);
        QCOMPARE(frmGaps->btnOk->text(), QStringLiteral("OK"));
        QVERIFY(frmGaps->btnOk->isDefault());
        QCOMPARE(frmGaps->btnCancel->text(), QStringLiteral("Cancel"));

        // Enter confirms, Esc cancels.
        for (const auto& [key, result] : {std::pair{Qt::Key_Return, QDialog::Accepted},
                                          std::pair{Qt::Key_Escape, QDialog::Rejected}}) {
            WhenModal<TfrmGaps>([key = key](TfrmGaps* gaps) { QTest::keyClick(gaps, key); });
            QCOMPARE(frmGaps->exec(), static_cast<int>(result));
        }
    }

    void settingsChangeTheReport_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("ticked");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("shownText");
        QTest::addColumn<bool>("shownTicked");
        QTest::addColumn<QString>("storedGap");   // null: no key written
        QTest::addColumn<QString>("storedRepeats");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("transmissions");
        QTest::addColumn<QString>("gaps");

        const QString comms = "[Comms]\r\nPort=3\r\n";
        QTest::newRow("no section, OK unchanged")
            << comms << QString() << -1 << true << "600" << true << "600" << "1"
            << "Gaps > 600Secs" << "3" << "0";
        QTest::newRow("120 and unticked")
            << comms << "120" << 0 << true << "600" << true << "120" << "0"
            << "Gaps > 120Secs" << "4" << "2";
        QTest::newRow("empty field counts as 1")
            << comms << "" << -1 << true << "600" << true << "1" << "1" << "Gaps > 1Secs"
            << "3" << "2";
        QTest::newRow("cancel after changing both")
            << "[SignalStrength]\r\nGapIntervalSecs=150\r\nIgnoreRepeats=1\r\n" << "120" << 0
            << false << "150" << true << "150" << "1" << "Gaps > 150Secs" << "3" << "1";
        QTest::newRow("stored above the limit")
            << "[SignalStrength]\r\nGapIntervalSecs=40000\r\nIgnoreRepeats=0\r\n" << QString()
            << -1 << true << "30000" << false << "30000" << "0" << "Gaps > 30000Secs" << "4"
            << "0";
        QTest::newRow("typed above the limit")
            << comms << "99999" << -1 << true << "600" << true << "30000" << "1"
            << "Gaps > 30000Secs" << "3" << "0";
    }

    void settingsChangeTheReport()
    {
        QFETCH(QString, ini);
        QFETCH(QString, typed);
        QFETCH(int, ticked);
        QFETCH(bool, ok);
        QFETCH(QString, shownText);
        QFETCH(bool, shownTicked);
        QFETCH(QString, storedGap);
        QFETCH(QString, storedRepeats);
        QFETCH(QString, title);
        QFETCH(QString, transmissions);
        QFETCH(QString, gaps);

        QFile settings(Path("tm.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(ini.toLatin1());
        settings.close();
        Open(Settings());
        const QByteArray before = ReadAll(Path("tm.ini"));

        Answer({typed, ticked, ok});
        dlgAnalysis->mnuSetGapTime->trigger();
        QCOMPARE(FShownText, shownText);
        QCOMPARE(FShownTicked, shownTicked);

        if (!ok)
            QCOMPARE(ReadAll(Path("tm.ini")), before);
        QCOMPARE(QString::fromStdString(IniReadString(Settings(), "SignalStrength",
                                                      "GapIntervalSecs", "")),
                 storedGap);
        QCOMPARE(QString::fromStdString(IniReadString(Settings(), "SignalStrength",
                                                      "IgnoreRepeats", "")),
                 storedRepeats);
        QCOMPARE(QString::fromStdString(dlgAnalysis->grdReport->Cell(5, 0)), title);
        QCOMPARE(Row().at(4), transmissions);
        QCOMPARE(Row().at(5), gaps);
        QCOMPARE(dlgAnalysis->grdReport->RowCount(), 2);

        // The next opening shows what the file holds.
        Answer({QString(), -1, false});
        dlgAnalysis->mnuSetGapTime->trigger();
        QCOMPARE(FShownText, storedGap);
        QCOMPARE(FShownTicked, storedRepeats == "1");
    }

    void everyOpeningStartsInTheGapField()
    {
        Open(Settings());
        for (int opening = 0; opening < 2; ++opening) {
            bool inField = false;
            bool selected = false;
            WhenModal<TfrmGaps>([&](TfrmGaps* gaps) {
                QTRY_VERIFY(gaps->isActiveWindow());
                QLineEdit* edit = gaps->speGapDuration->findChild<QLineEdit*>();
                inField = QApplication::focusWidget() == edit || gaps->focusWidget() == gaps->speGapDuration;
                selected = edit->selectedText() == edit->text() && !edit->text().isEmpty();
                // The user leaves the focus elsewhere before closing.
                gaps->chkIgnoreRepeatedSignals->setFocus();
                gaps->btnCancel->click();
            });
            dlgAnalysis->mnuSetGapTime->trigger();
            QVERIFY2(inField, qPrintable(QStringLiteral("opening %1").arg(opening + 1)));
            QVERIFY(selected);
        }
    }

    void refusedWriteLeavesTheTable()
    {
        // A settings file in a folder that does not exist: reads give the
        // defaults, writes are refused (also for root).
        const std::string settings = Local(Path("missing/tm.ini"));
        Open(settings);
        const QStringList before = Row();
        QCOMPARE(before.at(5), QStringLiteral("0"));

        Answer({"120", 0, true});
        // Posted, so that the error reaches the application's report as it
        // does from the menu.
        QTimer::singleShot(0, dlgAnalysis->mnuSetGapTime, &QAction::trigger);
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QCOMPARE(ErrorReportBox()->text(), QStringLiteral("Unable to write to ") + Path("missing/tm.ini"));

        // The values in memory were set before the write failed; the table
        // was not recomputed.
        QCOMPARE(GapSeconds, 120);
        QVERIFY(!IgnoreRepeatedSignals);
        QCOMPARE(dlgAnalysis->grdReport->Cell(5, 0), std::string("Gaps > 600Secs"));
        QCOMPARE(Row(), before);
        QVERIFY(!QFile::exists(Path("missing/tm.ini")));
    }
};

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    GapSettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "gap_settings_test.moc"
