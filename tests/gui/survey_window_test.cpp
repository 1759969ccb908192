// The survey in the report window: the "Last heard" and "Verdict" columns,
// the rows of expected sensors never heard, the summary line, sorting worst
// first, the survey details dialog saving and reading back, and the survey
// report written from the File menu; the table's CSV export stays the
// report's own.

#include "analysis/FollowSettings.h"
#include "analysis/SensorSummaries.h"
#include "analysis/SurveyDetails.h"
#include "windows/SurveyDetailsDialog.h"
#include "windows/report/TmAnalysis.h"
#include "windows/TmGaps.h"
#include "app/Windows.h"
#include "outputs/ChartLayer.h"
#include "windows/PrnProg.h"
#include "windows/TmGraph.h"
#include "support/ui/Application.h"
#include "support/ui/StringGrid.h"
#include "testing/PdfText.h"
#include "testing/ReportWindowOpen.h"
#include "testing/SurveyFixture.h"
#include "testing/ReportWindowFixture.h"
#include "testing/WindowTestSupport.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

using namespace testsupport;

namespace {

// Reads one column of the report grid as text, from row 1 to the last row, so row 0's titles are
// left out and the list follows the grid's current row order; comparing it after a sort checks the
// order, not only the contents.
QStringList Column(int col)
{
    QStringList texts;
    for (int row = 1; row < dlgAnalysis->grdReport->RowCount(); ++row)
        texts << QString::fromStdString(dlgAnalysis->grdReport->Cell(col, row));
    return texts;
}

// Clicks the title cell of a column with the given button; the tests rely on a left click sorting
// descending and a right click ascending.
void ClickTitle(int col, Qt::MouseButton button)
{
    // An empty rectangle means the column has no visible title cell, so a click at its centre
    // would not hit the header; the check stops the click there.
    const QRect cell = dlgAnalysis->grdReport->CellRect(col, 0);
    QVERIFY(!cell.isEmpty());
    QTest::mouseClick(dlgAnalysis->grdReport->viewport(), button, Qt::NoModifier, cell.center());
}

} // namespace

// Every test drives the one report window reached through dlgAnalysis; F gives each test its own
// directory, and Path names files inside it.
class SurveyWindowTest : public QObject {
    Q_OBJECT

private:
    TReportWindowFixture F;

    QString Path(const QString& name) const { return F.Path(name); }

    // The help file is set before the window opens with site-a.crf and tm.ini; a site-a.survey.ini
    // written before this call is what gives the table its expected sensors, as the tests with and
    // without it show.
    void Open()
    {
        dlgAnalysis->HelpFileName = Local(Path("report.hlp"));
        OpenReportWindow(Path("site-a.crf"), Local(Path("tm.ini")));
    }

private slots:
    // QtTest runs this before every test function, so each one starts from the fixture's record
    // file even after an earlier test appended to it or replaced it.
    void init()
    {
        F.Init();
        WriteFileBytes(Path("site-a.crf"), QByteArray::fromStdString(surveyfixture::RecordFileText()));
    }

    void cleanup()
    {
        F.Cleanup();
    }

    void columnsRowsAndSummary()
    {
        WriteFileBytes(Path("site-a.survey.ini"), QByteArray::fromStdString(surveyfixture::DetailsFileText()));
        Open();
        TStringGrid* grid = dlgAnalysis->grdReport;
        // Fourteen columns: the report's own nine, the ones the CSV export keeps, then the five
        // survey columns from 9 to 13.
        QCOMPARE(grid->ColCount(), 14);
        QCOMPARE(grid->Cell(9, 0), std::string("Last heard"));
        QCOMPARE(grid->Cell(10, 0), std::string("Verdict"));
        QCOMPARE(grid->Cell(11, 0), std::string("First heard"));
        QCOMPARE(grid->Cell(12, 0), std::string("Delivery %"));
        QCOMPARE(grid->Cell(13, 0), std::string("Findings"));
        // By Id, the sensor never heard among the others, its figures empty.
        QCOMPARE(Column(0), QStringList({"101", "102", "103", "104", "105", "200"}));
        // The details list 101 to 105; 101 has no readings, so it is Not heard, and 200, heard but
        // not listed, is Unexpected.
        QCOMPARE(Column(10), QStringList({"Not heard", "Lost", "Gaps", "Weak", "Good", "Unexpected"}));
        QCOMPARE(Column(9), QStringList({"Never", "14:37:09 05/Mar/24", "15:07:09 05/Mar/24",
                                         "15:07:09 05/Mar/24", "15:07:09 05/Mar/24",
                                         "15:07:09 05/Mar/24"}));
        // Column 4 is Transmissions; the row never heard leaves it empty rather than showing 0.
        QCOMPARE(Column(4), QStringList({"", "31", "45", "61", "61", "61"}));
        // The 4 of 5 are 101 not heard, 102 lost, 103 gaps and 104 weak, with 105 the one good;
        // "with findings 3" counts sensors, while the list after it counts findings, so one sensor
        // can add to more than one of them.
        QCOMPARE(dlgAnalysis->findChild<QLabel*>("lblSurveySummary")->text(),
                 QStringLiteral("Site result: FAIL (4 of 5 expected sensors fail the criteria). "
                                "Sensors expected 5, heard 4, not heard 1, unexpected 1; good 1, "
                                "with findings 3: lost 1, gaps 1, low delivery 2, weak 1"));
        QVERIFY(dlgAnalysis->findChild<QLabel*>("lblSurveySummary")->isVisible());
        // The summary line must be shown and lie wholly above the grid.
        QVERIFY(dlgAnalysis->findChild<QLabel*>("lblSurveySummary")->geometry().bottom() < grid->geometry().top());

        // Left click sorts descending: the worst first; right click ascending.
        ClickTitle(10, Qt::LeftButton);
        // Worst first ranks Not heard, Lost, Gaps, Weak, Unexpected, Good; the right click below
        // reverses this exactly.
        QCOMPARE(Column(0), QStringList({"101", "102", "103", "104", "200", "105"}));
        QCOMPARE(grid->SortMarkColumn(), 10);
        ClickTitle(10, Qt::RightButton);
        QCOMPARE(Column(0), QStringList({"105", "200", "104", "103", "102", "101"}));
        // By last heard ascending: never heard, then the lost sensor.
        ClickTitle(9, Qt::RightButton);
        // Never sorts before any time, then comes 102, last heard at 14:37:09, while the rest
        // share 15:07:09, so only the first two rows are fixed.
        QCOMPARE(Column(0).mid(0, 2), QStringList({"101", "102"}));
        // Sorted by a column of the report's own, the row never heard goes last.
        ClickTitle(4, Qt::RightButton);
        // Ascending Transmissions gives 102 (31), 103 (45), then the three at 61 in Id order; 101,
        // with an empty cell, is put last although the order is ascending.
        QCOMPARE(Column(0), QStringList({"102", "103", "104", "105", "200", "101"}));
        // By Id descending it takes its place.
        ClickTitle(0, Qt::LeftButton);
        QCOMPARE(Column(0), QStringList({"200", "105", "104", "103", "102", "101"}));

        // The table's CSV export keeps the report's nine columns and the
        // sensors heard.
        AnswerFileDialog(Path("table.csv"));
        // The grid is still sorted by Id descending, so the first data row is 200: the export
        // follows the grid's order.
        dlgAnalysis->mnuExportAsCSV->trigger();
        const QByteArray csv = FileBytes(Path("table.csv"));
        QVERIFY(csv.startsWith("Id,RSSI Av,RSSI Min,RSSI Max,Transmissions,Gaps > 600Secs,"
                               "TXint Av. (Secs),TXint Max (Secs),Serial Number\r\n200,90,"));
        // 101 was never heard, so it has no row in the export, and none of the survey columns or
        // verdict words appear.
        QVERIFY(!csv.contains("101"));
        QVERIFY(!csv.contains("Verdict"));
        QVERIFY(!csv.contains("Lost"));
        // Six lines, the titles and five sensors, joined by five CRLFs: there is no line break
        // after the last row, which the split below relies on to get exactly five Ids.
        QCOMPARE(csv.count("\r\n"), 5);

        // Sorted worst first, the export keeps the grid's order of the
        // sensors heard.
        ClickTitle(10, Qt::LeftButton);
        AnswerFileDialog(Path("worst.csv"));
        dlgAnalysis->mnuExportAsCSV->trigger();
        QStringList ids;
        // mid(1) drops the title line; the Id is the text before the first comma, so the CR left
        // at each line's end does not matter.
        for (const QByteArray& line : FileBytes(Path("worst.csv")).split('\n').mid(1))
            ids << QString::fromLatin1(line.left(line.indexOf(',')));
        // The worst-first order seen in the grid, with the never-heard 101 left out.
        QCOMPARE(ids, QStringList({"102", "103", "104", "200", "105"}));
    }

    // A followed file that changes while the table is sorted by a survey
    // column: the table shows the new file's sensors in that order, one row
    // for every sensor heard or expected, as the summary line counts them.
    void followWhileSortedBySurveyColumn_data()
    {
        // Each row gives the column to sort by, the direction, whether the file is replaced or
        // only appended to, the Id order expected after the follow timer, and the summary line
        // expected.
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("summary");
        // Appended: one line of 101 at the end of the data; it is Good.
        // 101, first heard at the very end, is late.
        const QString appended = "Site result: FAIL (4 of 5 expected sensors fail the criteria). Sensors "
                                 "expected 5, heard 5, not heard 0, unexpected 1; good 1, with findings 4: "
                                 "lost 1, late 1, gaps 1, low delivery 2, weak 1";
        // The appended line makes 101 heard once, at the fixture's end; its last heard then ties
        // with the 15:07:09 of 103 to 200, and both directions keep the tied rows in Id order, so
        // 101 comes second ascending and first descending.
        QTest::newRow("last heard ascending, line of an expected sensor")
            << 9 << true << false << QStringList({"102", "101", "103", "104", "105", "200"}) << appended;
        QTest::newRow("last heard descending, line of an expected sensor")
            << 9 << false << false << QStringList({"101", "103", "104", "105", "200", "102"}) << appended;
        // By verdict, 101 now ranks between 103 (Gaps) and 102 (Lost) in both directions.
        QTest::newRow("verdict ascending, line of an expected sensor")
            << 10 << true << false << QStringList({"105", "200", "104", "103", "101", "102"}) << appended;
        QTest::newRow("verdict descending, line of an expected sensor")
            << 10 << false << false << QStringList({"102", "101", "103", "104", "200", "105"}) << appended;
        // Replaced by a file of two lines of sensor 7, not expected.
        const QString replaced = "Site result: FAIL (5 of 5 expected sensors fail the criteria). Sensors "
                                 "expected 5, heard 0, not heard 5, unexpected 1; good 0, with findings 0";
        // With only sensor 7 heard, all five expected rows are Never and Not heard; they keep Id
        // order in both directions, and 7 goes after them ascending by last heard and before them
        // descending.
        QTest::newRow("last heard ascending, file replaced")
            << 9 << true << true << QStringList({"101", "102", "103", "104", "105", "7"}) << replaced;
        QTest::newRow("last heard descending, file replaced")
            << 9 << false << true << QStringList({"7", "101", "102", "103", "104", "105"}) << replaced;
        // By verdict, 7 (Unexpected) ranks below Not heard, so ascending puts it first and
        // descending last.
        QTest::newRow("verdict ascending, file replaced")
            << 10 << true << true << QStringList({"7", "101", "102", "103", "104", "105"}) << replaced;
        QTest::newRow("verdict descending, file replaced")
            << 10 << false << true << QStringList({"101", "102", "103", "104", "105", "7"}) << replaced;
    }

    void followWhileSortedBySurveyColumn()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(bool, replace);
        QFETCH(QStringList, ids);
        QFETCH(QString, summary);
        WriteFileBytes(Path("site-a.survey.ini"), QByteArray::fromStdString(surveyfixture::DetailsFileText()));
        // Follow is turned on in tm.ini before opening, so the window opens with its Follow menu
        // item checked.
        WriteFollowSetting(Local(Path("tm.ini")), true);
        Open();
        QVERIFY(dlgAnalysis->mnuFollow->isChecked());
        // Right button for ascending, left for descending, as the rows of the data table ask.
        ClickTitle(column, ascending ? Qt::RightButton : Qt::LeftButton);
        QCOMPARE(dlgAnalysis->grdReport->SortMarkColumn(), column);

        // Builds one CRLF-terminated record line from an Id, a time and an RSSI, with the
        // remaining fields fixed.
        const auto line = [](int id, std::int64_t time, int rssi) {
            return std::to_string(id) + "," + std::to_string(time) + "," + std::to_string(rssi)
                   + ",False,False,0,,123456FFFFFF\r\n";
        };
        // end is the fixture's start plus its length in seconds, the time given to 101's appended
        // line.
        const std::int64_t end = surveyfixture::FixtureStart + surveyfixture::FixtureSeconds;
        if (replace) {
            // The new content goes to another file first and is renamed over site-a.crf, so the
            // followed file is replaced as a whole; std::rename returns 0 on success.
            WriteFileBytes(Path("other.crf"), QByteArray::fromStdString(line(7, surveyfixture::FixtureStart + 10, 80)
                                             + line(7, surveyfixture::FixtureStart + 70, 80)));
            QCOMPARE(std::rename(Local(Path("other.crf")).c_str(), Local(Path("site-a.crf")).c_str()), 0);
        } else {
            // The QFile is closed when this block ends, so the appended line is on disk before the
            // timer handler reads the file.
            QFile file(Path("site-a.crf"));
            QVERIFY(file.open(QIODevice::Append));
            file.write(QByteArray::fromStdString(line(101, end, 80)));
        }
        // The follow timer's handler is called directly, so the re-read happens now instead of
        // waiting for the timer to fire.
        dlgAnalysis->tmrFollowTimer();

        QCOMPARE(Column(0), ids);
        QCOMPARE(dlgAnalysis->findChild<QLabel*>("lblSurveySummary")->text(), summary);
        // Every row's verdict is the one of its sensor, wherever it stands.
        const QStringList verdicts = Column(10);
        const QStringList figures = Column(4);
        for (int i = 0; i < ids.size(); ++i) {
            // A row counts as heard when its Transmissions cell is not empty; its verdict must be
            // Not heard exactly when it is not heard, so a verdict left at an old row position
            // after the re-sort fails here.
            const bool heard = !figures[i].isEmpty();
            QCOMPARE(verdicts[i] == "Not heard", !heard);
        }
        // The sort column survives the reload.
        QCOMPARE(dlgAnalysis->grdReport->SortMarkColumn(), column);
    }

    void withoutDetailsNothingIsExpected()
    {
        // No site-a.survey.ini is written, so no sensor is expected: there is no Not heard row,
        // 200 is judged Good rather than Unexpected, and the summary counts 5 heard sensors
        // instead of 5 expected.
        Open();
        QCOMPARE(Column(0), QStringList({"102", "103", "104", "105", "200"}));
        QCOMPARE(Column(10), QStringList({"Lost", "Gaps", "Weak", "Good", "Good"}));
        QCOMPARE(dlgAnalysis->findChild<QLabel*>("lblSurveySummary")->text(),
                 QStringLiteral("Site result: FAIL (3 of 5 sensors fail the criteria). Sensors expected: "
                                "no list, heard 5; good 2, with findings 3: lost 1, gaps 1, low delivery 2, "
                                "weak 1"));
    }

    void detailsDialogSavesAndReadsBack()
    {
        Open();
        // The site holds non-ASCII bytes and double quotes, to check that both survive saving and
        // reading back.
        const QString site = QString::fromUtf8("Z\xC3\xBCrich \"Nord\"");
        bool filled = false;
        // WhenModal registers the handler before the menu action opens the dialog; the flag set
        // near its end shows the handler got that far.
        WhenModal<TdlgSurveyDetails>([&](TdlgSurveyDetails* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Survey details"));
            QCOMPARE(dialog->lblRecordFile->text(), QStringLiteral("site-a.crf"));
            QVERIFY(dialog->edtSite->text().isEmpty());
            dialog->edtSite->setText(site);
            dialog->edtTechnician->setText("A. Jones");
            dialog->edtReceiver->setText("RX-2 s/n 40123");
            dialog->edtReceiverPosition->setText("Gatehouse roof, 4 m");
            dialog->memNotes->setPlainText("Line one\nLine two");
            // A bad entry is refused with a message naming it.
            dialog->memExpectedIDs->setPlainText("105, 12a");
            QVERIFY(dialog->lblExpectedCount->text().contains("'12a'"));
            QString warning;
            // Registered before OK is clicked, so the warning box that click opens is read and
            // closed.
            WhenModal<QMessageBox>([&warning](QMessageBox* box) {
                warning = box->text();
                box->accept();
            });
            dialog->btnsOkCancel->button(QDialogButtonBox::Ok)->click();
            QVERIFY(warning.contains("'12a' is not a sensor ID"));
            // A refused OK leaves the dialog open for correction.
            QVERIFY(dialog->isVisible());
            // Ranges may be written backwards and Ids may repeat: 105, 101-102, 104-103 and 101
            // give the five distinct Ids 101 to 105.
            dialog->memExpectedIDs->setPlainText("105\n101-102, 104-103, 101");
            QCOMPARE(dialog->lblExpectedCount->text(), QStringLiteral("5 expected sensors."));
            filled = true;
            dialog->btnsOkCancel->button(QDialogButtonBox::Ok)->click();
        });
        dlgAnalysis->findChild<QAction*>("mnuSurveyDetails")->trigger();
        QVERIFY(filled);
        const TSurveyDetails saved = ReadSurveyDetails(Local(Path("site-a.survey.ini")));
        QCOMPARE(QString::fromUtf8(saved.Site.c_str()), site);
        QCOMPARE(saved.Notes, std::string("Line one\nLine two"));
        QCOMPARE(saved.Receiver, std::string("RX-2 s/n 40123"));
        QCOMPARE(saved.ReceiverPosition, std::string("Gatehouse roof, 4 m"));
        // Saved sorted and without the repeat.
        QCOMPARE(saved.ExpectedIDs, (std::vector<std::int32_t>{101, 102, 103, 104, 105}));
        // The table judges by the new list at once.
        QCOMPARE(Column(0), QStringList({"101", "102", "103", "104", "105", "200"}));
        QCOMPARE(Column(10).first(), QStringLiteral("Not heard"));

        // Opened again, it shows what was saved; Cancel keeps the file.
        const QByteArray before = FileBytes(Path("site-a.survey.ini"));
        bool seen = false;
        WhenModal<TdlgSurveyDetails>([&](TdlgSurveyDetails* dialog) {
            QCOMPARE(dialog->edtSite->text(), site);
            QCOMPARE(dialog->edtTechnician->text(), QStringLiteral("A. Jones"));
            QCOMPARE(dialog->edtReceiverPosition->text(), QStringLiteral("Gatehouse roof, 4 m"));
            QCOMPARE(dialog->memNotes->toPlainText(), QStringLiteral("Line one\nLine two"));
            // The saved list is shown back as one range.
            QCOMPARE(dialog->memExpectedIDs->toPlainText(), QStringLiteral("101-105"));
            dialog->edtSite->setText("changed");
            seen = true;
            // Rejected after an edit: the changed site must not reach the file.
            dialog->reject();
        });
        dlgAnalysis->findChild<QAction*>("mnuSurveyDetails")->trigger();
        QVERIFY(seen);
        QCOMPARE(FileBytes(Path("site-a.survey.ini")), before);
    }

    // Details saved by an older editor in Latin-1, behind another's
    // byte-order mark: shown as their characters, and saved back byte for
    // byte unless edited.
    void detailsInLatin1KeepTheirBytes()
    {
        // Starts with a byte-order mark, then Latin-1 bytes; Notes holds an escaped CR LF pair,
        // and the file has no criteria.
        const std::string original = "\xEF\xBB\xBF[Survey]\r\nSite=\"Caf\xE9 M\xFCller\"\r\n"
                                     "Customer=\"Gr\xFCn AG\"\r\nTechnician=\"\"\r\nNotes=\"Tor \xE9\\r\\nzu\"\r\n"
                                     "ExpectedIDs=1-3\r\n";
        const QString path = Path("latin.survey.ini");
        WriteFileBytes(path, QByteArray::fromStdString(original));
        // The dialog is used without the report window; FileName tells it where accept saves.
        TdlgSurveyDetails dialog;
        dialog.FileName = Local(path);
        std::vector<std::string> problems;
        // problems collects what could not be read; none here.
        dialog.SetDetails(ReadSurveyDetails(dialog.FileName, &problems));
        QVERIFY(problems.empty());
        QCOMPARE(dialog.edtSite->text(), QString::fromUtf8("Caf\xC3\xA9 M\xC3\xBCller"));
        // The escaped CR LF in Notes becomes one line break in the memo.
        QCOMPARE(dialog.memNotes->toPlainText(), QString::fromUtf8("Tor \xC3\xA9\nzu"));
        // accept saves the details to FileName.
        dialog.accept();
        // Kept byte for byte; the survey's criteria, which it lacked, are
        // saved after them.
        const std::string saved = FileBytes(path).toStdString();
        // The original bytes stay as the file's prefix, with the criteria added after them.
        QCOMPARE(saved.substr(0, original.size()), original);
        QVERIFY(ReadSurveyDetails(dialog.FileName).HaveCriteria);

        // One text edited: it stays Latin-1, the others keep their bytes.
        dialog.SetDetails(ReadSurveyDetails(dialog.FileName));
        dialog.edtCustomer->setText(QString::fromUtf8("Gr\xC3\xBCn & S\xC3\xB6hne"));
        dialog.edtTechnician->setText(QString::fromUtf8("\xE2\x82\xAC-Team"));
        // Details builds the record from the widgets: Site, unedited, returns its original bytes;
        // Customer, edited, comes back in single-byte form; Technician returns the same UTF-8
        // bytes it was set from; Notes returns its line break as CR LF.
        const TSurveyDetails edited = dialog.Details();
        QCOMPARE(edited.Site, std::string("Caf\xE9 M\xFCller"));
        QCOMPARE(edited.Customer, std::string("Gr\xFCn & S\xF6hne"));
        QCOMPARE(edited.Technician, std::string("\xE2\x82\xAC-Team"));
        QCOMPARE(edited.Notes, std::string("Tor \xE9\r\nzu"));
    }

    // The Criteria tab: tm.ini's defaults until the details are first
    // saved, then the survey's own; what cannot be read is refused; the
    // start and periods kept however the details are edited.
    void criteriaTabKeepsTheCriteriaWithTheSurvey()
    {
        // tm.ini sets WeakRSSI to 25 before the window opens, and the fixture's details carry no
        // criteria of their own, so 25 applies at first.
        WriteFileBytes(Path("tm.ini"), QByteArray::fromStdString("[Verdicts]\r\nWeakRSSI=25\r\n"));
        WriteFileBytes(Path("site-a.survey.ini"), QByteArray::fromStdString(surveyfixture::DetailsFileText()));
        Open();
        // 104's readings are all 30: weak only by the survey's own criteria.
        QCOMPARE(Column(10).mid(0, 5), QStringList({"Not heard", "Lost", "Gaps", "Good", "Good"}));
        bool edited = false;
        WhenModal<TdlgSurveyDetails>([&](TdlgSurveyDetails* dialog) {
            // Tab 1 is the Criteria page.
            QCOMPARE(dialog->tabPages->tabText(1), QStringLiteral("&Criteria"));
            QSpinBox* weak = dialog->findChild<QSpinBox*>("speWeakRSSI");
            QVERIFY(weak != nullptr);
            QCOMPARE(weak->value(), 25);
            QCOMPARE(dialog->findChild<QSpinBox*>("speGapSeconds")->value(), 600);
            QVERIFY(dialog->edtStart->text().isEmpty());
            weak->setValue(31);
            // A start that cannot be read makes OK show a warning naming it.
            dialog->edtStart->setText("yesterday");
            QString warning;
            WhenModal<QMessageBox>([&warning](QMessageBox* box) {
                warning = box->text();
                box->accept();
            });
            dialog->btnsOkCancel->button(QDialogButtonBox::Ok)->click();
            QVERIFY(warning.contains("'yesterday' is not a start"));
            // After the refusal the dialog shows the Criteria tab, where the bad field is.
            QCOMPARE(dialog->tabPages->currentIndex(), 1);
            // This text reads as the fixture's start time, as the check on saved.Start below
            // shows.
            dialog->edtStart->setText("2024-03-05 14:07:09");
            // "105:60" names one sensor with 60, saved as the range 105 to 105 with 60.
            dialog->edtPeriods->setText("105:60");
            edited = true;
            dialog->btnsOkCancel->button(QDialogButtonBox::Ok)->click();
        });
        dlgAnalysis->findChild<QAction*>("mnuSurveyDetails")->trigger();
        QVERIFY(edited);
        const TSurveyDetails saved = ReadSurveyDetails(Local(Path("site-a.survey.ini")));
        QVERIFY(saved.HaveCriteria);
        // With WeakRSSI at 31, 104's readings of 30 are now weak, where at 25 they were not.
        QCOMPARE(saved.Criteria.WeakRSSI, 31);
        QCOMPARE(saved.Periods, (std::vector<TSensorPeriodSetting>{{105, 105, 60}}));
        QCOMPARE(saved.Start, surveyfixture::FixtureStart);
        // Judged at once by the new criteria.
        QCOMPARE(Column(10).mid(0, 5), QStringList({"Not heard", "Lost", "Gaps", "Weak", "Good"}));

        // tm.ini changed later moves nothing: the survey keeps its own. And
        // the details edited again keep start and periods.
        WriteFileBytes(Path("tm.ini"), QByteArray::fromStdString("[Verdicts]\r\nWeakRSSI=10\r\n"));
        // The dialog still shows 31 though tm.ini now says 10: once saved, the survey's own
        // criteria are the ones read.
        WhenModal<TdlgSurveyDetails>([&](TdlgSurveyDetails* dialog) {
            QCOMPARE(dialog->findChild<QSpinBox*>("speWeakRSSI")->value(), 31);
            dialog->edtSite->setText("Renamed");
            dialog->btnsOkCancel->button(QDialogButtonBox::Ok)->click();
        });
        dlgAnalysis->findChild<QAction*>("mnuSurveyDetails")->trigger();
        const TSurveyDetails again = ReadSurveyDetails(Local(Path("site-a.survey.ini")));
        QCOMPARE(again.Site, std::string("Renamed"));
        // Editing only the site keeps the start, periods and criteria saved before.
        QCOMPARE(again.Start, saved.Start);
        QCOMPARE(again.Periods, saved.Periods);
        QCOMPARE(again.Criteria, saved.Criteria);
        // Row 3 is 104 in Id order; it stays Weak under the survey's 31.
        QCOMPARE(Column(10).at(3), QStringLiteral("Weak"));
    }

    void expectedIDsFromCsv()
    {
        // The dialog is used alone, outside the report window.
        TdlgSurveyDetails dialog;
        // The first column is read: "Sensor" on the title line is passed over, the repeated 7 is
        // dropped and the range 9-11 is kept as written, giving "7,9-11".
        WriteFileBytes(Path("ids.csv"), QByteArray::fromStdString("Sensor,Place\r\n7,Gate\r\n9-11,Yard\r\n7,Again\r\n"));
        QVERIFY(dialog.LoadCsv(Local(Path("ids.csv"))));
        QCOMPARE(dialog.memExpectedIDs->toPlainText(), QStringLiteral("7,9-11"));
        WriteFileBytes(Path("bad.csv"), QByteArray::fromStdString("5\r\nfive\r\n"));
        dialog.memExpectedIDs->clear();
        QString warning;
        // Catches the warning LoadCsv shows on a bad Id.
        WhenModal<QMessageBox>([&warning](QMessageBox* box) {
            warning = box->text();
            box->accept();
        });
        // LoadCsv returns false on the bad line; the memo, cleared before, then holds 5.
        QVERIFY(!dialog.LoadCsv(Local(Path("bad.csv"))));
        QVERIFY(warning.contains("'five' is not a sensor ID (a whole number from 0 to 2147483647) (line 2)"));
        QCOMPARE(dialog.memExpectedIDs->toPlainText(), QStringLiteral("5"));
    }

    void readFromCsvAsksBeforeATypedListGoes_data()
    {
        // Each row gives what was typed first, which button answers the question, and the memo
        // afterwards.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button"); // "": no question expected
        QTest::addColumn<QString>("after");
        QTest::newRow("nothing typed") << "" << "" << "7,9-11";
        // Replace drops the typed list for the file's 7,9-11.
        QTest::newRow("replaced") << "3-5" << "btnReplace" << "7,9-11";
        // Adding merges 3-5 and 8 with 7 and 9-11 into 3-5,7-11.
        QTest::newRow("added") << "3-5, 8" << "btnAdd" << "3-5,7-11";
        // Cancel keeps the typed text and makes LoadCsv return false.
        QTest::newRow("cancelled") << "3-5" << "cancel" << "3-5";
        // Typed text that cannot be read is not merged: the file's list goes on a new line after
        // it.
        QTest::newRow("added to a list with a mistake") << "3, x" << "btnAdd" << "3, x\n7,9-11";
    }

    void readFromCsvAsksBeforeATypedListGoes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, after);
        // Four Ids, 7, 9, 10 and 11, which the question reports as "the 4 of".
        WriteFileBytes(Path("ids.csv"), QByteArray("Sensor\r\n7\r\n9-11\r\n"));
        TdlgSurveyDetails dialog;
        dialog.memExpectedIDs->setPlainText(typed);
        QString question;
        if (!button.isEmpty()) {
            // Answers by object name for Replace and Add, and by the standard button for Cancel.
            WhenModal<QMessageBox>([&](QMessageBox* box) {
                question = box->text();
                if (button == "cancel")
                    box->button(QMessageBox::Cancel)->click();
                else
                    box->findChild<QPushButton*>(button)->click();
            });
        }
        // LoadCsv returns true except when the question is cancelled.
        QCOMPARE(dialog.LoadCsv(Local(Path("ids.csv"))), button != "cancel");
        QCOMPARE(dialog.memExpectedIDs->toPlainText(), after);
        // A question appears exactly when a button is expected, that is, when something was typed.
        QCOMPARE(question.isEmpty(), button.isEmpty());
        if (!button.isEmpty())
            QVERIFY2(question.contains("ids.csv") && question.contains("the 4 of"), qPrintable(question));
    }

    // The report's charts are drawn without the chart control: one bar of
    // 100 % where the readings are, nothing where there are none.
    void plainChartDrawsTheBars()
    {
        // Paints the chart into an 800 by 500 white image and counts the pixels of the bar colour,
        // also returning the leftmost column any of them lies in.
        const auto barPixels = [](const TDistributionCounts& counts) {
            QImage image(800, 500, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            PaintBarChart(painter, image.rect(), DistributionChartContents(dkRSSI, 7, counts));
            painter.end();
            int bar = 0;
            int firstColumn = image.width();
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // Only an exact colour match counts, so edge pixels of any other shade add
                    // nothing.
                    if (image.pixel(x, y) == qRgb(0x2e, 0x6d, 0xb4)) {
                        ++bar;
                        firstColumn = std::min(firstColumn, x);
                    }
                }
            }
            return std::make_pair(bar, firstColumn);
        };
        TDistributionCounts counts{};
        // Only bin 10 has readings, so it holds 100 %.
        counts[10] = 5;
        const auto [tall, left] = barPixels(counts);
        // A bar as high as the plot, in the right half of the chart (bin 10 of 20).
        QVERIFY(tall > 2000);
        // The leftmost bar pixel lies past x 400, half of the 800-pixel width.
        QVERIFY(left > 400);
        // With every bin empty, no bar pixel is drawn at all.
        counts[10] = 0;
        QCOMPARE(barPixels(counts).first, 0);
    }

    void surveyReportFromTheFileMenu()
    {
        WriteFileBytes(Path("site-a.survey.ini"), QByteArray::fromStdString(surveyfixture::DetailsFileText()));
        Open();
        QString proposed;
        QString title;
        // The callback runs while the save dialog is shown; the line edit is looked up by its
        // object name, and if it is not found, proposed stays empty and the check below fails.
        AnswerFileDialog(Path("report.pdf"), [&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                proposed = name->text();
        });
        dlgAnalysis->findChild<QAction*>("mnuSurveyReport")->trigger();
        // The proposed name is the record file's base name followed by " survey report.pdf".
        QCOMPARE(proposed, QStringLiteral("site-a survey report.pdf"));
        QCOMPARE(title, QStringLiteral("Save Survey Report"));
        // PdfPages gives each page's text, so the checks look for strings within a page.
        const std::vector<std::string> pages = PdfPages(Local(Path("report.pdf")));
        // Page 1, the table, the timeline, and two evidence pages for the
        // three heard sensors that need attention.
        QCOMPARE(pages.size(), std::size_t{5});
        // Pages run summary, table, timeline, then the evidence pages, for 102 and then 104.
        QVERIFY(pages[2].find("Reception timeline") != std::string::npos);
        QVERIFY(pages[3].find("Sensor 102: Lost, Low delivery") != std::string::npos);
        QVERIFY(pages[4].find("Sensor 104: Weak") != std::string::npos);
        // The summary page holds the site from the details and the same counts as the window's
        // summary label.
        QVERIFY(pages[0].find("North yard") != std::string::npos);
        QVERIFY(pages[0].find("Sensors expected 5, heard 4, not heard 1") != std::string::npos);
        QVERIFY(pages[0].find("Site result: FAIL") != std::string::npos);
        // Status panel 1 reports that the report is finished.
        QVERIFY(dlgAnalysis->PanelText(1).startsWith("Finished "));
    }
};

int main(int argc, char** argv)
{
    // The application object is created before the test object, because its widgets need one.
    TApplication application(argc, argv);
    SurveyWindowTest test;
    // qExec runs the private slots with init and cleanup around each, and passes argv on so a
    // single test can be chosen.
    return QTest::qExec(&test, argc, argv);
}

#include "survey_window_test.moc"
