// The coverage report window: the table after a load, sorting by a click on
// a title, selecting a sensor, what a bad or missing file shows, help and
// closing, and which activations reload the record file.

#include "analysis/RecentFiles.h"
#include "analysis/FollowSettings.h"
#include "analysis/SensorSummaries.h"
#include "windows/report/TmAnalysis.h"
#include "windows/report/RecentFilesFeature.h"
#include "windows/report/RecordingFeature.h"
#include "windows/TmGaps.h"
#include "app/Windows.h"
#include "windows/PrnProg.h"
#include "records/Coverage.h"
#include "support/DateTimeUtils.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ui/Application.h"
#include "support/ui/HelpViewer.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/StringGrid.h"
#include "testing/FileSizeLimit.h"
#include "testing/InstantRetries.h"
#include "testing/ReportWindowFixture.h"
#include "testing/WindowTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <cstdlib>
#include <unistd.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// One record line as the writer writes it; only fields 0, 1, 2 and 5 are read.
std::string Record(int id, int time, int rssi, const std::string& serial = "0")
{
    return std::to_string(id) + "," + std::to_string(time) + "," + std::to_string(rssi)
           + ",False,False," + serial + ",,0102030405FF";
}

// Record time 3600 is 01:00:00 on 18 February 1982. In file order:
//  10: 3600, 3630, 3660 and, after a gap of 840 s, 4500; serial 12345
//   2: 3605 and 3905 (one interval of 300 s)
//   9: 3610 only (no interval: "N/A")
// 100: 3620, a repeat at 3621 that is not counted, 3700 (79 s from the repeat)
const std::vector<std::string> Survey = {
    Record(10, 3600, 100),     Record(2, 3605, 60),  Record(9, 3610, 50, "777"),
    Record(100, 3620, 70),     Record(100, 3621, 200), Record(10, 3630, 120, "12345"),
    Record(10, 3660, 110),     Record(100, 3700, 80), Record(2, 3905, 60),
    Record(10, 4500, 90),
};

QStringList Column(int col)
{
    QStringList texts;
    for (int row = 1; row < dlgAnalysis->grdReport->RowCount(); ++row)
        texts << QString::fromStdString(dlgAnalysis->grdReport->Cell(col, row));
    return texts;
}

// The report's own nine columns; the survey's columns beside them are
// tested on their own.
QStringList RowCells(int row)
{
    QStringList texts;
    for (int col = 0; col < ReportColumnCount; ++col)
        texts << QString::fromStdString(dlgAnalysis->grdReport->Cell(col, row));
    return texts;
}

void ClickCell(int col, int row, Qt::MouseButton button)
{
    const QRect cell = dlgAnalysis->grdReport->CellRect(col, row);
    QVERIFY(!cell.isEmpty());
    QTest::mouseClick(dlgAnalysis->grdReport->viewport(), button, Qt::NoModifier, cell.center());
}

// The grid's titles and rows as the table export writes them.
QByteArray GridAsCsv()
{
    QStringList lines;
    for (int row = 0; row < dlgAnalysis->grdReport->RowCount(); ++row)
        lines << RowCells(row).join(',');
    return lines.join("\r\n").toLocal8Bit();
}

// What a save dialog of the exports showed when it opened.
struct TSaveDialogSeen {
    QString Title;
    QStringList Filters;
    QString Folder;
    QString Suffix;
    QString Name;
    bool AsksBeforeReplacing = false;
    bool Seen = false;
};

std::function<void(QFileDialog*)> Note(TSaveDialogSeen& seen)
{
    return [&seen](QFileDialog* dialog) {
        seen.Title = dialog->windowTitle();
        seen.Filters = dialog->nameFilters();
        seen.Folder = dialog->directory().absolutePath();
        seen.Suffix = dialog->defaultSuffix();
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            seen.Name = name->text();
        seen.AsksBeforeReplacing = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        seen.Seen = dialog->acceptMode() == QFileDialog::AcceptSave;
    };
}

// Answers the confirmation of "Export all raw data", keeping its text.
void AnswerConfirmation(QMessageBox::StandardButton answer, QString* text)
{
    WhenModal<QMessageBox>([answer, text](QMessageBox* box) {
        *text = box->windowTitle() + "|" + box->text();
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box->icon(), QMessageBox::Question);
        box->button(answer)->click();
    });
}

const QByteArray Sensor100Raw = "Time,RSSI,IDno=100,\r\n"
                                "01:00:20 18/Feb/82,70,\r\n"
                                "01:00:21 18/Feb/82,200,\r\n" // the repeat is exported too
                                "01:01:40 18/Feb/82,80,\r\n"
                                "****END OF DATA****\r\n";

void CloseErrorReport()
{
    TReportWindowFixture::CloseErrorReport();
}

// A recent file's menu entry: its number as the access key, then the path,
// whole or shortened in the middle (a long temporary folder is), with every
// '&' doubled so that none is taken for an access key.
bool ShowsPath(const QString& text, int number, const QString& path)
{
    const QString key = QStringLiteral("&%1 ").arg(number);
    if (!text.startsWith(key))
        return false;
    QString shown = text.mid(key.size());
    if (shown.count('&') != 2 * shown.count("&&"))
        return false;
    shown.replace("&&", "&");
    if (shown == path)
        return true;
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    return cut > 0 && path.startsWith(shown.left(cut)) && path.endsWith(shown.mid(cut + 1))
           && shown.size() < path.size();
}

// Every cell of the table's data rows, row by row.
QList<QStringList> AllRows()
{
    QList<QStringList> rows;
    for (int row = 1; row < dlgAnalysis->grdReport->RowCount(); ++row)
        rows << RowCells(row);
    return rows;
}

// Sensors 1..count, each heard at its own pace from start on, so that the
// table has more rows than the window shows and every column differs.
std::vector<std::string> ManySensors(int count, int start, int rounds)
{
    std::vector<std::string> lines;
    for (int round = 0; round < rounds; ++round) {
        for (int id = 1; id <= count; ++id) {
            if (round % (1 + id % 3) == 0)
                lines.push_back(Record(id, start + round * 40 + id, 40 + (id * 7 + round) % 150,
                                       id % 5 == 0 ? std::to_string(1000 + id) : "0"));
        }
    }
    return lines;
}

// How the focus leaves the report window and comes back.
enum class TFocusTrip { MessageBox, GapSettingsCancelled, OtherWindow, OtherApplication, PrintProgress };

} // namespace

Q_DECLARE_METATYPE(TFocusTrip)

class ReportWindowTest : public QObject {
    Q_OBJECT

private:
    TReportWindowFixture F;

    QString Path(const QString& name) const { return F.Path(name); }

    // Shows the report of a record file as the main window does, without
    // the modal loop, and waits for the table.
    void Open(const QString& recordFile)
    {
        F.Open(recordFile);
    }

    // As the window manager does when a window of the program goes away.
    void ActivateReport()
    {
        dlgAnalysis->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlgAnalysis));
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        F.Init();
        SetApplicationHelpFile("main.hlp");
        WriteLines(Path("survey.crf"), Survey);
    }

    void cleanup()
    {
        F.Cleanup();
    }

    void windowAsDesigned()
    {
        QCOMPARE(dlgAnalysis->windowTitle(), QStringLiteral("Coverage reports"));
        QCOMPARE(dlgAnalysis->size(), QSize(847, 584));
        QCOMPARE(dlgAnalysis->pos(), QPoint(214, 165));

        QCOMPARE(dlgAnalysis->mnuMain->actions().size(), 3);
        QCOMPARE(dlgAnalysis->mnuMain->actions().at(0)->menu(), dlgAnalysis->mnuFile);
        // Captions with their access keys: Alt+F opens File.
        QCOMPARE(dlgAnalysis->mnuFile->title(), QStringLiteral("&File"));
        QStringList file;
        for (QAction* action : dlgAnalysis->mnuFile->actions())
            file << QString(action->text()).remove('&');
        // A test in progress is stopped from the top of the menu (a
        // separator, without text, sets it apart).
        QCOMPARE(file, QStringList({"Stop Acquisition", "", "Settings", "Export all raw data",
                                    "Export Table as CSV", "Compare with...", "Print",
                                    "Print Preview", "Survey details...",
                                    "Survey report (PDF)...", "Exit"}));
        QVERIFY(!dlgAnalysis->Feature<TReportRecording>()->mnuStopAcquisition->isEnabled());
        QCOMPARE(dlgAnalysis->mnuMain->actions().at(1)->menu(), dlgAnalysis->mnuView);
        QCOMPARE(dlgAnalysis->mnuView->title(), QStringLiteral("&View"));
        QCOMPARE(dlgAnalysis->mnuView->actions(),
                 QList<QAction*>({dlgAnalysis->mnuFollow, dlgAnalysis->findChild<QAction*>("mnuTimeline"),
                                  dlgAnalysis->findChild<QAction*>("mnuMap")}));
        QCOMPARE(dlgAnalysis->mnuFollow->text(), QStringLiteral("&Follow"));
        QVERIFY(dlgAnalysis->mnuFollow->isCheckable());
        QVERIFY(!dlgAnalysis->mnuFollow->isChecked());
        // "Help" acts when clicked; it opens no menu.
        QCOMPARE(dlgAnalysis->mnuMain->actions().at(2), dlgAnalysis->mnuHelp);
        QCOMPARE(dlgAnalysis->mnuHelp->text(), QStringLiteral("&Help"));
        QVERIFY(dlgAnalysis->mnuHelp->menu() == nullptr);
        QStringList popup;
        for (QAction* action : dlgAnalysis->mnuPopup->actions())
            popup << QString(action->text()).remove('&');
        QCOMPARE(popup, QStringList({"RSSI distribution", "Tx interval distribution",
                                     "Export raw data"}));

        Open(Path("survey.crf"));
        TStringGrid* grid = dlgAnalysis->grdReport;
        QCOMPARE(RowCells(0), QStringList({"Id", "RSSI Av", "RSSI Min", "RSSI Max", "Transmissions",
                                           "Gaps > 600Secs", "TXint Av. (Secs)",
                                           "TXint Max (Secs)", "Serial Number"}));
        const std::vector<int> widths = {40, 60, 60, 60, 100, 100, 100, 100, 100};
        for (int col = 0; col < 9; ++col)
            QCOMPARE(grid->ColWidth(col), widths[static_cast<std::size_t>(col)]);
        // The grid fills the window between the menu and the status bar.
        QVERIFY(grid->width() == dlgAnalysis->width());
        dlgAnalysis->resize(1000, 700);
        QTRY_COMPARE(grid->width(), 1000);
        QCOMPARE(dlgAnalysis->sbStatus->findChild<QLabel*>("sbStatusPanel0")->width(), 350);
    }

    void tableAfterLoad()
    {
        Open(Path("survey.crf"));
        TStringGrid* grid = dlgAnalysis->grdReport;
        QCOMPARE(grid->RowCount(), 5);
        QCOMPARE(RowCells(1), QStringList({"2", "60", "60", "60", "2", "0", "300", "300", ""}));
        QCOMPARE(RowCells(2), QStringList({"9", "50", "50", "50", "1", "0", "N/A", "0", "777"}));
        QCOMPARE(RowCells(3),
                 QStringList({"10", "105", "90", "120", "4", "1", "30", "840", "12345"}));
        QCOMPARE(RowCells(4), QStringList({"100", "75", "70", "80", "2", "0", "79", "79", ""}));

        QCOMPARE(dlgAnalysis->PanelText(0), Path("survey.crf"));
        QCOMPARE(dlgAnalysis->PanelText(1),
                 QStringLiteral("Data spans  01:00:00 18/Feb/82 to 01:15:00 18/Feb/82"));
        QCOMPARE(ReportTimeFormat, std::string("hh:mm:ss dd/mmm/yy"));
        QCOMPARE(RecordFolder, Local(F.Folder()) + "/");
        QCOMPARE(GapSeconds, 600);
        QVERIFY(IgnoreRepeatedSignals);
    }

    void titleClickSorts_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("expected");

        const int right = Qt::RightButton;
        const int left = Qt::LeftButton;
        const int middle = Qt::MiddleButton;
        QTest::newRow("Transmissions, right: ascending")
            << 4 << right << QStringList({"1", "2", "2", "4"});
        QTest::newRow("Transmissions, left: descending")
            << 4 << left << QStringList({"4", "2", "2", "1"});
        QTest::newRow("Transmissions, middle: descending")
            << 4 << middle << QStringList({"4", "2", "2", "1"});
        QTest::newRow("TXint Av ascending: N/A first")
            << 6 << right << QStringList({"N/A", "30", "79", "300"});
        QTest::newRow("TXint Av descending: N/A last")
            << 6 << left << QStringList({"300", "79", "30", "N/A"});
        QTest::newRow("RSSI Av descending") << 1 << left << QStringList({"105", "75", "60", "50"});
        QTest::newRow("TXint Max ascending") << 7 << right << QStringList({"0", "79", "300", "840"});
    }

    void titleClickSorts()
    {
        QFETCH(int, column);
        QFETCH(int, button);
        QFETCH(QStringList, expected);
        Open(Path("survey.crf"));
        ClickCell(column, 0, static_cast<Qt::MouseButton>(button));
        QCOMPARE(Column(column), expected);
        // Rows move whole.
        const int row = static_cast<int>(Column(0).indexOf("10")) + 1;
        QCOMPARE(RowCells(row),
                 QStringList({"10", "105", "90", "120", "4", "1", "30", "840", "12345"}));
    }

    void sortedColumnTitleCarriesTheDirectionMark()
    {
        Open(Path("survey.crf"));
        TStringGrid* grid = dlgAnalysis->grdReport;
        if (const char* shot = std::getenv("TELMORA_REPORT_SCREENSHOT"))
            dlgAnalysis->grab().save(QString::fromLocal8Bit(shot));
        QCOMPARE(grid->SortMarkColumn(), 0);
        QVERIFY(grid->SortMarkAscending());

        // The mark is painted at the top centre of the sorted title only;
        // its tip is a point of the title's text colour.
        const auto markPixel = [grid](int col, bool ascending) {
            const QImage image = grid->viewport()->grab().toImage();
            const QRect cell = grid->CellRect(col, 0);
            // A row of pixels across the wide end of the triangle.
            const int y = cell.top() + 2 + (ascending ? 3 : 1);
            return image.pixelColor(QPoint(cell.left() + cell.width() / 2, y) * image.devicePixelRatio());
        };
        const QColor ink = grid->palette().color(QPalette::ButtonText);
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                       + std::abs(a.blue() - b.blue()) < 120;
        };
        ClickCell(4, 0, Qt::LeftButton);
        QCOMPARE(grid->SortMarkColumn(), 4);
        QVERIFY(!grid->SortMarkAscending());
        QVERIFY(near(markPixel(4, false), ink));
        QVERIFY(!near(markPixel(0, false), ink));
        QVERIFY(!near(markPixel(0, true), ink));

        ClickCell(6, 0, Qt::RightButton);
        QCOMPARE(grid->SortMarkColumn(), 6);
        QVERIFY(grid->SortMarkAscending());
        QVERIFY(near(markPixel(6, true), ink));
        QVERIFY(!near(markPixel(4, false), ink));

        // The serial number title sorts nothing and takes no mark.
        ClickCell(8, 0, Qt::LeftButton);
        QCOMPARE(grid->SortMarkColumn(), 6);
        // A reload sorts by Id ascending again, and says so.
        dlgAnalysis->RefreshReport();
        QCOMPARE(grid->SortMarkColumn(), 0);
        QVERIFY(grid->SortMarkAscending());
    }

    void longStatusTextsAreShortenedWithTheWholeTextInTheTooltip()
    {
        const QString deep = Path(QString(30, 'd') + "/" + QString(30, 'e') + "/" + QString(30, 'f'));
        QVERIFY(QDir().mkpath(deep));
        const QString file = deep + "/long survey name.crf";
        WriteLines(file, Survey);
        Open(file);
        auto* panel = dlgAnalysis->sbStatus->findChild<QLabel*>("sbStatusPanel0");
        QCOMPARE(dlgAnalysis->PanelText(0), file);
        QVERIFY(panel->text() != file);
        QVERIFY(panel->text().contains(QChar(0x2026)));
        QVERIFY(panel->text().endsWith("survey name.crf"));
        QVERIFY(panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->contentsRect().width());
        QCOMPARE(panel->toolTip(), file);
        QCOMPARE(panel->width(), 350);
        // The span panel stands right of it, not over it.
        auto* span = dlgAnalysis->sbStatus->findChild<QLabel*>("sbStatusPanel1");
        QVERIFY(span->geometry().left() > panel->geometry().right());
        QVERIFY(span->width() > 100);

        // A text that fits is shown whole, without a tooltip.
        dlgAnalysis->SetPanelText(0, "short.crf");
        QCOMPARE(panel->text(), QStringLiteral("short.crf"));
        QVERIFY(panel->toolTip().isEmpty());
    }

    void idSortsByNumberAndSerialTitleDoesNothing()
    {
        Open(Path("survey.crf"));
        ClickCell(0, 0, Qt::LeftButton);
        QCOMPARE(Column(0), QStringList({"100", "10", "9", "2"}));
        ClickCell(0, 0, Qt::RightButton);
        QCOMPARE(Column(0), QStringList({"2", "9", "10", "100"}));

        ClickCell(4, 0, Qt::LeftButton);
        const QStringList sorted = Column(0);
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            ClickCell(8, 0, button);
            QCOMPARE(Column(0), sorted);
        }
    }

    void reportRowsFollowTheGridNotItsCells()
    {
        Open(Path("survey.crf"));
        const auto ids = [] {
            QStringList texts;
            for (const TSensorSummaryRecord* row : dlgAnalysis->ReportRows())
                texts << QString::number(row->SensorID);
            return texts;
        };
        QCOMPARE(ids(), QStringList({"2", "9", "10", "100"}));

        // Transmissions descending; the serial number title changes nothing.
        ClickCell(4, 0, Qt::LeftButton);
        ClickCell(8, 0, Qt::RightButton);
        QCOMPARE(ids(), Column(0));
        QCOMPARE(ids(), QStringList({"10", "2", "100", "9"}));
        QCOMPARE(dlgAnalysis->SortColumn(), 4);
        QVERIFY(!dlgAnalysis->SortAscending());

        // A reload empties the grid before it reads the file again; the rows
        // an export or a print takes do not come from those cells.
        dlgAnalysis->grdReport->SetRowCount(1);
        QCOMPARE(ids(), QStringList({"10", "2", "100", "9"}));
        const auto rows = dlgAnalysis->ReportRows();
        QCOMPARE(rows.front()->Transmissions, 4);
        QCOMPARE(rows.front()->SerialNumber, std::string("12345"));

        // After the reload the grid is sorted by Id again, and so are the rows.
        AppendLines(Path("survey.crf"), {Record(1, 4600, 40)});
        dlgAnalysis->RefreshReport();
        QCOMPARE(ids(), Column(0));
        QCOMPARE(ids(), QStringList({"1", "2", "9", "10", "100"}));
        QCOMPARE(dlgAnalysis->SortColumn(), 0);
        QVERIFY(dlgAnalysis->SortAscending());
    }

    void exportMenuItemsCanBeChosen()
    {
        for (QAction* action : {dlgAnalysis->mnuExportAsCSV, dlgAnalysis->mnuExportAllRawData,
                                dlgAnalysis->mnuExportRawData})
            QVERIFY2(action->isEnabled(), qPrintable(action->text()));
    }

    void exportTableAsCsv()
    {
        QFile settings(Path("tm.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[SignalStrength]\r\nGapIntervalSecs=30\r\n");
        settings.close();
        Open(Path("survey.crf"));
        ClickCell(4, 0, Qt::LeftButton);
        const QByteArray shown = GridAsCsv();
        QVERIFY(shown.startsWith("Id,RSSI Av,RSSI Min,RSSI Max,Transmissions,Gaps > 30Secs,"
                                 "TXint Av. (Secs),TXint Max (Secs),Serial Number\r\n10,"));
        // A reload empties the grid first; the export does not read it.
        dlgAnalysis->grdReport->SetRowCount(1);
        WriteLines(Path("table.csv"), {"an older, longer file that is replaced whole"});

        TSaveDialogSeen seen;
        AnswerFileDialog(Path("table.csv"), Note(seen));
        dlgAnalysis->SetPanelText(1, "as it was");
        dlgAnalysis->mnuExportAsCSV->trigger();
        QVERIFY(seen.Seen);
        QCOMPARE(seen.Title, QStringLiteral("Select Target Analysis CSV Filename"));
        QCOMPARE(seen.Filters, QStringList({"CSV files (*.csv)"}));
        QCOMPARE(seen.Folder, F.Folder());
        QCOMPARE(seen.Suffix, QStringLiteral("csv"));
        // The name proposed is the record file's, as CSV.
        QCOMPARE(seen.Name, QStringLiteral("survey.csv"));
        QVERIFY(seen.AsksBeforeReplacing);
        QCOMPARE(FileBytes(Path("table.csv")), shown);
        // A table written says so, as the raw exports do.
        QCOMPARE(dlgAnalysis->PanelText(1), "Finished " + Path("table.csv"));

        // Cancelled: nothing written.
        CancelFileDialog();
        dlgAnalysis->mnuExportAsCSV->trigger();
        QCOMPARE(FileBytes(Path("table.csv")), shown);

        // A report without rows: the titles alone, with no line end.
        dlgAnalysis->close();
        WriteLines(Path("none.crf"), {});
        Open(Path("none.crf"));
        AnswerFileDialog(Path("none.csv"));
        dlgAnalysis->mnuExportAsCSV->trigger();
        QCOMPARE(FileBytes(Path("none.csv")), GridAsCsv());
        QVERIFY(FileBytes(Path("none.csv")).endsWith("Serial Number"));
        QVERIFY(ErrorReportBox() == nullptr);
    }

    void exportRawDataOfTheClickedSensor()
    {
        Open(Path("survey.crf"));
        ClickCell(1, 4, Qt::RightButton);
        QCOMPARE(SelectedSensorID, 100);
        QTRY_VERIFY(dlgAnalysis->mnuPopup->isVisible());
        dlgAnalysis->mnuPopup->hide();

        // Cancelled: the status asks for the name still, nothing written.
        CancelFileDialog();
        dlgAnalysis->mnuExportRawData->trigger();
        QCOMPARE(dlgAnalysis->PanelText(1), QStringLiteral("Enter export CSV filename"));
        QVERIFY(!QFile::exists(Path("raw.csv")));

        WriteLines(Path("raw.csv"), {"an older, longer file that is replaced whole, not added to"});
        TSaveDialogSeen seen;
        AnswerFileDialog(Path("raw.csv"), Note(seen));
        dlgAnalysis->mnuExportRawData->trigger();
        QVERIFY(seen.Seen);
        QCOMPARE(seen.Title, QStringLiteral("Select Target CSV Filename"));
        QCOMPARE(seen.Filters, QStringList({"CSV files (*.csv)"}));
        QCOMPARE(seen.Folder, F.Folder());
        QCOMPARE(seen.Name, QStringLiteral("Sensor100Export.csv"));
        QVERIFY(seen.AsksBeforeReplacing);
        QCOMPARE(FileBytes(Path("raw.csv")), Sensor100Raw);
        QCOMPARE(dlgAnalysis->PanelText(1), "Finished " + Path("raw.csv"));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(ErrorReportBox() == nullptr);
    }

    void popupMenuFromTheKeyboard()
    {
        Open(Path("survey.crf"));
        SelectedSensorID = 0;
        dlgAnalysis->grdReport->setFocus();
        QTest::keyClick(dlgAnalysis->grdReport, Qt::Key_Down);
        QTest::keyClick(dlgAnalysis->grdReport, Qt::Key_Down);
        QTest::keyClick(dlgAnalysis->grdReport, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(dlgAnalysis->mnuPopup->isVisible());
        QCOMPARE(SelectedSensorID, 9);
        dlgAnalysis->mnuPopup->hide();
    }

    void exportAllRawDataAsksFirst()
    {
        Open(Path("survey.crf"));
        ClickCell(4, 0, Qt::LeftButton);
        WriteLines(Path("Sensor55Export.csv"), {"from another record file"});
        WriteLines(Path("Sensor100Export.csv"), {"an earlier export"});
        const QString status = dlgAnalysis->PanelText(1);

        QString asked;
        AnswerConfirmation(QMessageBox::No, &asked);
        dlgAnalysis->mnuExportAllRawData->trigger();
        // The three lines, and how many earlier exports there would go.
        QCOMPARE(asked, "Confirm|This will create a series of files of the form;\r\n"
                        "Sensor*Export.csv\r\nin the \"" + F.Folder() + "/\" subfolder - Continue?"
                        "\r\n2 existing files of this form there will be deleted or replaced.");
        QVERIFY(QFile::exists(Path("Sensor55Export.csv")));
        QCOMPARE(FileBytes(Path("Sensor100Export.csv")), QByteArray("an earlier export\r\n"));
        QVERIFY(!QFile::exists(Path("Sensor2Export.csv")));
        QCOMPARE(dlgAnalysis->PanelText(1), status);

        AnswerConfirmation(QMessageBox::Yes, &asked);
        dlgAnalysis->mnuExportAllRawData->trigger();
        QVERIFY(!QFile::exists(Path("Sensor55Export.csv")));
        QCOMPARE(FileBytes(Path("Sensor100Export.csv")), Sensor100Raw);
        for (const QString id : {"2", "9", "10"}) {
            const QByteArray bytes = FileBytes(Path("Sensor" + id + "Export.csv"));
            QVERIFY2(bytes.startsWith("Time,RSSI,IDno=" + id.toLatin1() + ",\r\n"), qPrintable(id));
            QVERIFY2(bytes.endsWith(",\r\n****END OF DATA****\r\n"), qPrintable(id));
        }
        QCOMPARE(dlgAnalysis->PanelText(1), QStringLiteral("Export Finished"));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(ErrorReportBox() == nullptr);

        // Without rows: the old files still go, no new ones come, the
        // status stays.
        dlgAnalysis->close();
        WriteLines(Path("none.crf"), {});
        Open(Path("none.crf"));
        AnswerConfirmation(QMessageBox::Yes, &asked);
        dlgAnalysis->mnuExportAllRawData->trigger();
        QVERIFY(QDir(F.Folder()).entryList({"Sensor*Export.csv"}).isEmpty());
        QCOMPARE(dlgAnalysis->PanelText(1), QStringLiteral("No records in this file"));
    }

    void noExportReplacesTheRecordFile()
    {
        Open(Path("survey.crf"));
        const QByteArray before = FileBytes(Path("survey.crf"));
        ClickCell(1, 4, Qt::RightButton);
        QTRY_VERIFY(dlgAnalysis->mnuPopup->isVisible());
        dlgAnalysis->mnuPopup->hide();
        for (QAction* command : {dlgAnalysis->mnuExportAsCSV, dlgAnalysis->mnuExportRawData}) {
            AnswerFileDialog(Path("survey.crf"));
            command->trigger();
            QTRY_VERIFY(ErrorReportBox() != nullptr);
            QVERIFY2(ErrorReportBox()->text().contains("it is the record file " + Path("survey.crf")),
                     qPrintable(ErrorReportBox()->text()));
            CloseErrorReport();
            QCOMPARE(FileBytes(Path("survey.crf")), before);
            QVERIFY(dlgAnalysis->PanelText(1) != "Finished " + Path("survey.crf"));
        }

        // A record file named like an export is never deleted by "Export
        // all raw data", nor counted among the files that go.
        dlgAnalysis->close();
        WriteLines(Path("Sensor77Export.csv"), Survey);
        Open(Path("Sensor77Export.csv"));
        QString asked;
        AnswerConfirmation(QMessageBox::Yes, &asked);
        dlgAnalysis->mnuExportAllRawData->trigger();
        QVERIFY2(!asked.contains("existing file"), qPrintable(asked));
        QCOMPARE(FileBytes(Path("Sensor77Export.csv")), FileBytes(Path("survey.crf")));
        QCOMPARE(FileBytes(Path("Sensor100Export.csv")), Sensor100Raw);
        QCOMPARE(dlgAnalysis->PanelText(1), QStringLiteral("Export Finished"));
    }

    void aReadOnlyRecordFolderOffersAnotherFolder()
    {
        // The record file on a medium that cannot be written: its folder
        // refuses new files, for root too (the test gives up root's rights
        // while it exports).
        QVERIFY(QDir(F.Folder()).mkdir("locked"));
        QVERIFY(QDir(F.Folder()).mkdir("out"));
        WriteLines(Path("locked/survey.crf"), Survey);
        // Read and search for all; "out" writable by all, "locked" by none
        // but its owner, root, who is no longer the one asking.
        const QFileDevice::Permissions readable =
            QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        const QFileDevice::Permissions writable =
            QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        QVERIFY(QFile::setPermissions(F.Folder(), readable | QFileDevice::WriteOwner));
        QVERIFY(QFile::setPermissions(Path("locked"), readable));
        QVERIFY(QFile::setPermissions(Path("out"), readable | writable));
        QVERIFY(QFile::setPermissions(Path("locked/survey.crf"), QFileDevice::ReadOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        Open(Path("locked/survey.crf"));
        const bool root = ::geteuid() == 0;
        // Group and user both: root's group would still open root's folders.
        if (root) {
            QCOMPARE(::setegid(65534), 0);
            QCOMPARE(::seteuid(65534), 0);
        }

        QString folderAsked;
        // Chosen as a user does: opened, and confirmed with no name typed.
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            folderAsked = dialog->windowTitle();
            dialog->setDirectory(Path("out"));
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                name->clear();
            // As its Choose button: the folder in view is the answer.
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        QString asked;
        AnswerConfirmation(QMessageBox::Yes, &asked);
        dlgAnalysis->mnuExportAllRawData->trigger();
        if (root) {
            QCOMPARE(::seteuid(0), 0);
            QCOMPARE(::setegid(0), 0);
        }
        QVERIFY2(folderAsked.contains(Path("locked")), qPrintable(folderAsked));
        QVERIFY2(asked.contains("in the \"" + Path("out") + "/\" subfolder"), qPrintable(asked));
        QCOMPARE(FileBytes(Path("out/Sensor100Export.csv")), Sensor100Raw);
        QCOMPARE(dlgAnalysis->PanelText(1), QStringLiteral("Export Finished"));
        QVERIFY(ErrorReportBox() == nullptr);
    }

    void exportStoppedPartWay_data()
    {
        QTest::addColumn<bool>("badLine");
        QTest::addColumn<QString>("message");
        QTest::newRow("record file changed: a line is not a number")
            << true << "Line 3 of %1/survey.crf: 'x9' is not a valid integer value";
        QTest::newRow("a folder in the way of an export file")
            << false << "Cannot create %1/Sensor9Export.csv: Is a directory (error 21)";
    }

    void exportStoppedPartWay()
    {
        QFETCH(bool, badLine);
        QFETCH(QString, message);
        Open(Path("survey.crf"));
        if (badLine) {
            std::vector<std::string> changed = Survey;
            changed[2] = "x9,3610,50,False,False,777,,";
            WriteLines(Path("survey.crf"), changed);
        } else {
            QVERIFY(QDir(F.Folder()).mkdir("Sensor9Export.csv"));
        }
        const QString status = dlgAnalysis->PanelText(1);
        QString asked;
        AnswerConfirmation(QMessageBox::Yes, &asked);
        dlgAnalysis->mnuExportAllRawData->trigger();

        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QVERIFY2(ErrorReportBox()->text().startsWith(message.arg(F.Folder())),
                 qPrintable(ErrorReportBox()->text()));
        QVERIFY(PendingErrorReports().isEmpty());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(dlgAnalysis->PanelText(1) != QStringLiteral("Export Finished"));
        QVERIFY(dlgAnalysis->PanelText(1) != status);
        // Files that got no end line are not left open.
        const QDir fds("/proc/self/fd");
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files))
            QVERIFY2(!fd.symLinkTarget().endsWith("Export.csv"), qPrintable(fd.symLinkTarget()));
        CloseErrorReport();
        QVERIFY(ErrorReportBox() == nullptr);
    }

    void exportsThatDoNotFitSayWhyAndKeepTheOldFiles()
    {
        // The file routines give up on what cannot be read without waiting.
        const TInstantRetries instant;
        Open(Path("survey.crf"));
        WriteLines(Path("Sensor9Export.csv"), {"an earlier export"});
        WriteLines(Path("table.csv"), {"an earlier table"});
        // A file system that takes 30 bytes of a file: less than any export.
        std::optional<TFileSizeLimit> limit(std::in_place, 30);
        QVERIFY(limit->IsSet());

        QString asked;
        AnswerConfirmation(QMessageBox::Yes, &asked);
        dlgAnalysis->mnuExportAllRawData->trigger();
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        const QString exportsText = ErrorReportBox()->text();
        CloseErrorReport();

        AnswerFileDialog(Path("table.csv"));
        dlgAnalysis->mnuExportAsCSV->trigger();
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        const QString tableText = ErrorReportBox()->text();
        CloseErrorReport();

        limit.reset();

        QCOMPARE(exportsText, "Cannot write " + Path("Sensor2Export.csv")
                                  + ": File too large (error 27); none of the 4 files ("
                                  + Path("Sensor2Export.csv") + " to " + Path("Sensor100Export.csv")
                                  + ") was written.");
        QCOMPARE(tableText, "Cannot write " + Path("table.csv") + ": File too large (error 27)");
        QCOMPARE(FileBytes(Path("Sensor9Export.csv")), QByteArray("an earlier export\r\n"));
        QCOMPARE(FileBytes(Path("table.csv")), QByteArray("an earlier table\r\n"));
        QVERIFY(!QFile::exists(Path("Sensor2Export.csv")));
        QVERIFY(dlgAnalysis->PanelText(1) != QStringLiteral("Export Finished"));
    }

    void rowClickSelectsSensor()
    {
        Open(Path("survey.crf"));
        SelectedSensorID = 0;

        ClickCell(3, 2, Qt::LeftButton);
        QCOMPARE(SelectedSensorID, 9);
        QCOMPARE(dlgAnalysis->grdReport->Row(), 2);
        QVERIFY(!dlgAnalysis->mnuPopup->isVisible());

        ClickCell(1, 4, Qt::RightButton);
        QCOMPARE(SelectedSensorID, 100);
        QTRY_VERIFY(dlgAnalysis->mnuPopup->isVisible());
        const QRect cell = dlgAnalysis->grdReport->CellRect(1, 4);
        QCOMPARE(dlgAnalysis->mnuPopup->pos(),
                 dlgAnalysis->grdReport->viewport()->mapToGlobal(cell.center()));
        dlgAnalysis->mnuPopup->hide();

        // A click below the last row selects nothing.
        QTest::mouseClick(dlgAnalysis->grdReport->viewport(), Qt::RightButton, Qt::NoModifier,
                          QPoint(20, dlgAnalysis->grdReport->viewport()->height() - 3));
        QCOMPARE(SelectedSensorID, 100);
        QVERIFY(!dlgAnalysis->mnuPopup->isVisible());

        // The highlight follows the selected sensor when the table is sorted.
        ClickCell(4, 0, Qt::LeftButton);
        QCOMPARE(dlgAnalysis->grdReport->Cell(0, dlgAnalysis->grdReport->Row()), std::string("100"));
    }

    void placeWithoutASensorSelectsNothing()
    {
        Open(Path("survey.crf"));
        SelectedSensorID = 9;
        const QPoint where = dlgAnalysis->grdReport->CellRect(2, 3).center();
        // Emptied as a reload empties it before the file is read again.
        dlgAnalysis->ApplyColumnDefinitions();
        QCOMPARE(dlgAnalysis->grdReport->RowCount(), 1);
        QTest::mouseClick(dlgAnalysis->grdReport->viewport(), Qt::RightButton, Qt::NoModifier, where);
        QCOMPARE(SelectedSensorID, 9);
        QVERIFY(!dlgAnalysis->mnuPopup->isVisible());
    }

    void closingAndReopeningOnAnotherFile()
    {
        Open(Path("survey.crf"));
        QCOMPARE(ApplicationHelpFile(), Local(Path("report.hlp")));
        QVERIFY(!SensorSummaries().empty());

        dlgAnalysis->mnuExit->trigger();
        QVERIFY(!dlgAnalysis->isVisible());
        QVERIFY(SensorSummaries().empty());
        QCOMPARE(ApplicationHelpFile(), std::string("main.hlp"));

        WriteLines(Path("other.crf"), {Record(55, 100, 120), Record(56, 130, 121)});
        Open(Path("other.crf"));
        QCOMPARE(Column(0), QStringList({"55", "56"}));
        QCOMPARE(dlgAnalysis->PanelText(0), Path("other.crf"));

        dlgAnalysis->close();
        QCOMPARE(ApplicationHelpFile(), std::string("main.hlp"));
    }

    void fileMenuListsTheLastRecordFilesOpened()
    {
        // The file routines give up on what cannot be read without waiting.
        const TInstantRetries instant;
        // Nothing opened yet: no list, no extra lines in the menu.
        dlgAnalysis->SettingsFileName = Local(Path("tm.ini"));
        emit dlgAnalysis->mnuFile->aboutToShow();
        QVERIFY(dlgAnalysis->Feature<TReportRecentFiles>()->Actions().isEmpty());
        const int plainItems = static_cast<int>(dlgAnalysis->mnuFile->actions().size());

        WriteLines(Path("other & more.crf"), {Record(55, 100, 120), Record(56, 130, 121)});
        Open(Path("survey.crf"));
        dlgAnalysis->close();
        Open(Path("other & more.crf"));
        // A file that does not exist is not listed, nor one whose load
        // stopped at a bad line, nor a folder.
        dlgAnalysis->close();
        Open(Path("missing.crf"));
        dlgAnalysis->close();
        WriteLines(Path("bad.crf"), {Record(7, 3600, 80), Record(8, 3601, 90), Record(7, 3660, 82),
                                     "abc,3700,80,False,False,0,,", Record(9, 3800, 70)});
        Open(Path("bad.crf"));
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        CloseErrorReport();
        dlgAnalysis->close();
        QVERIFY(QDir(F.Folder()).mkdir("folder.crf"));
        Open(Path("folder.crf"));
        dlgAnalysis->close();
        Open(Path("other & more.crf"));

        emit dlgAnalysis->mnuFile->aboutToShow();
        const QList<QAction*> recent = dlgAnalysis->Feature<TReportRecentFiles>()->Actions();
        QCOMPARE(recent.size(), 2);
        QVERIFY2(ShowsPath(recent[0]->text(), 1, Path("other & more.crf")), qPrintable(recent[0]->text()));
        QCOMPARE(recent[0]->toolTip(), Path("other & more.crf"));
        QVERIFY2(ShowsPath(recent[1]->text(), 2, Path("survey.crf")), qPrintable(recent[1]->text()));
        // The list stands between two lines, above "Exit".
        const QList<QAction*> items = dlgAnalysis->mnuFile->actions();
        QCOMPARE(items.size(), plainItems + 4);
        const qsizetype first = items.indexOf(recent[0]);
        QVERIFY(items[first - 1]->isSeparator());
        QVERIFY(items[first + 2]->isSeparator());
        QCOMPARE(items[first + 3], dlgAnalysis->mnuExit);

        // Choosing an entry shows that file in the open window.
        recent[1]->trigger();
        QTRY_COMPARE(Column(0), QStringList({"2", "9", "10", "100"}));
        QCOMPARE(dlgAnalysis->PanelText(0), Path("survey.crf"));
        QCOMPARE(ReadRecentFiles(Local(Path("tm.ini"))).front(), Local(Path("survey.crf")));

        // Opening the menu again lists the files once, in the new order.
        emit dlgAnalysis->mnuFile->aboutToShow();
        QCOMPARE(dlgAnalysis->Feature<TReportRecentFiles>()->Actions().size(), 2);
        QCOMPARE(dlgAnalysis->Feature<TReportRecentFiles>()->Actions()[0]->toolTip(), Path("survey.crf"));
        QCOMPARE(dlgAnalysis->mnuFile->actions().size(), plainItems + 4);
    }

    void droppedRecordFileReplacesTheReport()
    {
        Open(Path("survey.crf"));
        WriteLines(Path("dropped.crf"), {Record(55, 100, 120), Record(56, 130, 121)});
        QWidget* target = dlgAnalysis->grdReport->viewport();
        QVERIFY(DragFilesOver(target, {Path("dropped.crf")}, QPoint(30, 60)));
        QVERIFY(DropFiles(target, {Path("dropped.crf")}, QPoint(30, 60)));
        QTRY_COMPARE(Column(0), QStringList({"55", "56"}));
        QCOMPARE(dlgAnalysis->PanelText(0), Path("dropped.crf"));
        QCOMPARE(RecordFolder, Local(F.Folder()) + "/");
    }

    void helpShowsTheWindowsTopic()
    {
        QFile help(Path("report.hlp"));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.write("<html><body><p><a name=\"topic1\">Main</a></p>"
                   "<p><a name=\"topic5\">Coverage reports</a></p></body></html>");
        help.close();
        Open(Path("survey.crf"));
        dlgAnalysis->mnuHelp->trigger();
        QVERIFY(HelpViewer() != nullptr);
        QTRY_VERIFY(HelpViewer()->isVisible());
        const QUrl source = HelpViewer()->Browser()->source();
        QCOMPARE(source.fragment(), QStringLiteral("topic5"));
        QCOMPARE(source.toLocalFile(), Path("report.hlp"));
        QVERIFY(ErrorReportBox() == nullptr);

        // F1 shows the same topic from wherever the focus is in the window.
        HelpViewer()->Browser()->setSource(QUrl());
        HelpViewer()->hide();
        dlgAnalysis->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlgAnalysis));
        QTest::keyClick(dlgAnalysis->grdReport, Qt::Key_F1);
        QTRY_VERIFY(HelpViewer()->isVisible());
        QCOMPARE(HelpViewer()->Browser()->source().fragment(), QStringLiteral("topic5"));
    }

    void keysOpenTheMenusAndReachTheCommands()
    {
        Open(Path("survey.crf"));
        // Alt+F opens File.
        QTest::keyClick(dlgAnalysis->grdReport, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(dlgAnalysis->mnuFile->isVisible());
        dlgAnalysis->mnuFile->close();
        // Every command has an access key of its own within its menu.
        for (QMenu* menu : {dlgAnalysis->mnuFile, dlgAnalysis->mnuPopup}) {
            QList<QKeySequence> keys;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                const QKeySequence key = QKeySequence::mnemonic(action->text());
                QVERIFY2(!key.isEmpty(), qPrintable(action->text()));
                QVERIFY2(!keys.contains(key), qPrintable(action->text()));
                keys << key;
            }
        }
        QCOMPARE(dlgAnalysis->mnuPrint->shortcut(), QKeySequence(QKeySequence::Print));
        QCOMPARE(dlgAnalysis->mnuHelp->shortcut(), QKeySequence(QKeySequence::HelpContents));

        // Ctrl+Q closes the report (and then the window that opened it).
        QTest::keyClick(dlgAnalysis->grdReport, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!dlgAnalysis->isVisible());
    }

    void fileWithoutRecords_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("status");
        QTest::newRow("empty file") << true << "No records in this file";
        QTest::newRow("missing file") << false << "The record file was not found";
    }

    void fileWithoutRecords()
    {
        QFETCH(bool, create);
        QFETCH(QString, status);
        if (create)
            WriteLines(Path("none.crf"), {});
        Open(Path("none.crf"));
        QCOMPARE(dlgAnalysis->grdReport->RowCount(), 1);
        QCOMPARE(dlgAnalysis->grdReport->Cell(0, 0), std::string("Id"));
        QCOMPARE(dlgAnalysis->PanelText(0), Path("none.crf"));
        QCOMPARE(dlgAnalysis->PanelText(1), status);
        QVERIFY(ErrorReportBox() == nullptr);
    }

    void unreadableFileSaysWhy_data()
    {
        QTest::addColumn<QString>("status");
        QTest::newRow("folder") << "The record file could not be read: Is a directory";
        QTest::newRow("link to itself")
            << "The record file could not be read: Too many levels of symbolic links";
    }

    void unreadableFileSaysWhy()
    {
        // The file routines give up on what cannot be read without waiting.
        const TInstantRetries instant;
        // Faults that stop root too; a file without read permission takes
        // the same road (see the core and command-line tests).
        QFETCH(QString, status);
        const QString path = Path("unreadable.crf");
        if (QTest::currentDataTag() == QByteArray("folder"))
            QVERIFY(QDir().mkdir(path));
        else
            QVERIFY(QFile::link(path, path));
        Open(path);
        QCOMPARE(dlgAnalysis->grdReport->RowCount(), 1);
        QCOMPARE(dlgAnalysis->PanelText(1), status);
        QVERIFY(ErrorReportBox() == nullptr);
    }

    void hugeOrBinaryBadFieldIsShownShort()
    {
        WriteLines(Path("bad.crf"), {Record(7, 3600, 80), "7," + std::string(1'000'000, 'x') + ",80"});
        Open(Path("bad.crf"));
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QCOMPARE(ErrorReportBox()->text(),
                 QStringLiteral("Line 2 of bad.crf: '%1...' is not a valid integer value")
                     .arg(QString(60, u'x')));
        CloseErrorReport();

        dlgAnalysis->close();
        WriteLines(Path("bad.crf"), {Record(7, 3600, 80), std::string("7,36\0\x7F", 6)});
        Open(Path("bad.crf"));
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QCOMPARE(ErrorReportBox()->text(),
                 QStringLiteral("Line 2 of bad.crf: '36\\x00\\x7F' is not a valid integer value"));
    }

    void badLineKeepsTheRowsBeforeIt()
    {
        // An earlier table must not survive under the new file's name.
        Open(Path("survey.crf"));
        dlgAnalysis->close();

        WriteLines(Path("bad.crf"), {Record(7, 3600, 80), Record(8, 3601, 90), Record(7, 3660, 82),
                                     "abc,3700,80,False,False,0,,", Record(9, 3800, 70)});
        Open(Path("bad.crf"));
        QCOMPARE(Column(0), QStringList({"7", "8"}));
        QCOMPARE(RowCells(1), QStringList({"7", "81", "80", "82", "2", "0", "60", "60", ""}));
        QCOMPARE(dlgAnalysis->PanelText(1),
                 QStringLiteral("Data spans  01:00:00 18/Feb/82 to 01:01:00 18/Feb/82"
                                " (load stopped at line 4)"));
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QCOMPARE(ErrorReportBox()->text(),
                 QStringLiteral("Line 4 of bad.crf: 'abc' is not a valid integer value"));
        CloseErrorReport();

        // Nothing read before the bad line.
        dlgAnalysis->close();
        WriteLines(Path("bad.crf"), {"7,,80"});
        Open(Path("bad.crf"));
        QCOMPARE(dlgAnalysis->grdReport->RowCount(), 1);
        QCOMPARE(dlgAnalysis->PanelText(1), QStringLiteral("No records read (load stopped at line 1)"));
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QCOMPARE(ErrorReportBox()->text(),
                 QStringLiteral("Line 1 of bad.crf: '' is not a valid integer value"));
    }

    void focusComingBack_data()
    {
        QTest::addColumn<TFocusTrip>("trip");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("message box") << TFocusTrip::MessageBox << false;
        QTest::newRow("gap settings cancelled") << TFocusTrip::GapSettingsCancelled << false;
        QTest::newRow("another window of the program") << TFocusTrip::OtherWindow << false;
        QTest::newRow("another application") << TFocusTrip::OtherApplication << false;
        QTest::newRow("print progress window") << TFocusTrip::PrintProgress << true;
    }

    void focusComingBack()
    {
        QFETCH(TFocusTrip, trip);
        QFETCH(bool, reloads);
        Open(Path("survey.crf"));
        ClickCell(4, 0, Qt::LeftButton);
        const QStringList sorted = Column(0);
        QCOMPARE(sorted.first(), QStringLiteral("10"));
        // A reload would show this sensor and sort by Id again.
        AppendLines(Path("survey.crf"), {Record(1, 4600, 40)});

        switch (trip) {
        case TFocusTrip::MessageBox: {
            WhenModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
            QMessageBox::information(dlgAnalysis, "Coverage reports", "A question");
            ActivateReport();
            break;
        }
        case TFocusTrip::GapSettingsCancelled:
            WhenModal<TfrmGaps>([](TfrmGaps* gaps) { gaps->btnCancel->click(); });
            dlgAnalysis->mnuSetGapTime->trigger();
            ActivateReport();
            break;
        case TFocusTrip::OtherWindow: {
            QWidget other;
            other.setWindowTitle("Other");
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            ActivateReport();
            break;
        }
        case TFocusTrip::OtherApplication:
            // What the platform does when the user switches to another
            // application and back.
            QApplication::setActiveWindow(nullptr);
            QCOMPARE(QApplication::activeWindow(), nullptr);
            QApplication::setActiveWindow(dlgAnalysis);
            QCOMPARE(QApplication::activeWindow(), dlgAnalysis);
            break;
        case TFocusTrip::PrintProgress:
            frmPrintProgress->show();
            frmPrintProgress->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(frmPrintProgress));
            frmPrintProgress->hide();
            dlgAnalysis->TakeFocusBack();
            QVERIFY(QTest::qWaitForWindowActive(dlgAnalysis));
            break;
        }

        QVERIFY(dlgAnalysis->isActiveWindow());
        if (reloads)
            QTRY_COMPARE(Column(0), QStringList({"1", "2", "9", "10", "100"}));
        else
            QCOMPARE(Column(0), sorted);

        // Whatever happened in between, the next showing reloads.
        dlgAnalysis->close();
        Open(Path("survey.crf"));
        QCOMPARE(Column(0), QStringList({"1", "2", "9", "10", "100"}));
    }

    void followKeepsOrderSelectionAndScroll()
    {
        WriteLines(Path("live.crf"), ManySensors(60, 3600, 6));
        Open(Path("live.crf"));
        TStringGrid* grid = dlgAnalysis->grdReport;
        QCOMPARE(grid->RowCount(), 61);
        QVERIFY(!dlgAnalysis->tmrFollow->isActive());
        dlgAnalysis->mnuFollow->trigger();
        QVERIFY(dlgAnalysis->mnuFollow->isChecked());
        QVERIFY(dlgAnalysis->tmrFollow->isActive());
        QCOMPARE(dlgAnalysis->tmrFollow->interval(), 1000);

        // Sorted by transmissions, a sensor selected, scrolled down.
        ClickCell(4, 0, Qt::LeftButton);
        grid->SetTopRow(30);
        const int selectedRow = 34;
        ClickCell(2, selectedRow, Qt::LeftButton);
        const std::string selected = grid->Cell(0, selectedRow);
        QCOMPARE(SelectedSensorID, std::stoi(selected));
        QCOMPARE(grid->TopRow(), 30);

        // The test goes on: a new sensor, and more from the selected one.
        std::vector<std::string> more = ManySensors(60, 3600 + 6 * 40, 3);
        more.push_back(Record(77, 3900, 66));
        for (int i = 0; i < 20; ++i)
            more.push_back(Record(std::stoi(selected), 4000 + i * 30, 90));
        AppendLines(Path("live.crf"), more);
        F.FollowTick();
        QCOMPARE(grid->RowCount(), 62);

        // Still by transmissions, descending.
        const QStringList counts = Column(4);
        for (int i = 1; i < counts.size(); ++i)
            QVERIFY2(counts[i - 1].toInt() >= counts[i].toInt(), "order lost");
        // The selected sensor keeps the highlight wherever it is now; the
        // rows in view stay where they were.
        QCOMPARE(grid->Cell(0, grid->Row()), selected);
        QCOMPARE(grid->TopRow(), 30);
        QCOMPARE(SelectedSensorID, std::stoi(selected));
        QVERIFY(Column(0).contains("77"));

        // A highlight moved with the keys stays on its sensor too.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        const std::string below = grid->Cell(0, grid->Row());
        QVERIFY(below != selected);
        const auto transmissionsOf = [&](const std::string& id) {
            const int row = static_cast<int>(Column(0).indexOf(QString::fromStdString(id))) + 1;
            return std::stoi(grid->Cell(4, row));
        };
        const int heard = transmissionsOf(below);
        AppendLines(Path("live.crf"), {Record(std::stoi(below), 4700, 90),
                                       Record(std::stoi(below), 4740, 90)});
        F.FollowTick();
        QCOMPARE(transmissionsOf(below), heard + 2);
        QCOMPARE(grid->Cell(0, grid->Row()), below);

        // The same table as a fresh load of the whole file gives.
        const QList<QStringList> followed = AllRows();
        const QString span = dlgAnalysis->PanelText(1);
        dlgAnalysis->close();
        Open(Path("live.crf"));
        ClickCell(4, 0, Qt::LeftButton);
        QCOMPARE(AllRows(), followed);
        QCOMPARE(dlgAnalysis->PanelText(1), span);
    }

    void followReloadMatchesAFullLoad_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("lines added") << 0;
        QTest::newRow("repeat and gap across the old end") << 1;
        QTest::newRow("file replaced by a shorter one") << 2;
        QTest::newRow("file replaced by one of the same size") << 3;
        QTest::newRow("file removed") << 4;
    }

    void followReloadMatchesAFullLoad()
    {
        QFETCH(int, change);
        WriteLines(Path("live.crf"), Survey);
        WriteFollowSetting(Local(Path("tm.ini")), true);
        Open(Path("live.crf"));
        QVERIFY(dlgAnalysis->mnuFollow->isChecked());
        const QList<QStringList> before = AllRows();
        switch (change) {
        case 0:
            AppendLines(Path("live.crf"), {Record(2, 4000, 61), Record(55, 4010, 30)});
            break;
        case 1:
            // 101 and 4501: repeats of the last lines, not counted; 10 then
            // has a gap of 1000 s measured from its repeat.
            AppendLines(Path("live.crf"),
                        {Record(100, 3701, 120), Record(10, 4501, 5), Record(10, 5501, 95)});
            break;
        case 2:
            WriteLines(Path("live.crf"), {Record(9, 3610, 50), Record(3, 3700, 99)});
            break;
        case 3: {
            // As long as before, other sensors, so that only the stamp of
            // the file tells it apart.
            std::vector<std::string> other = Survey;
            for (std::string& line : other)
                line[0] = line[0] == '1' ? '4' : '6';
            QFile::remove(Path("live.crf"));
            WriteLines(Path("live.crf"), other);
            break;
        }
        case 4:
            QVERIFY(QFile::remove(Path("live.crf")));
            break;
        }
        F.FollowTick();
        QVERIFY(AllRows() != before);
        const QList<QStringList> followed = AllRows();
        const QString span = dlgAnalysis->PanelText(1);

        dlgAnalysis->close();
        Open(Path("live.crf"));
        QCOMPARE(AllRows(), followed);
        QCOMPARE(dlgAnalysis->PanelText(1), span);
        QVERIFY(ErrorReportBox() == nullptr);
    }

    void followIsRememberedAndCanBeTurnedOff()
    {
        Open(Path("survey.crf"));
        dlgAnalysis->mnuFollow->trigger();
        QCOMPARE(IniReadString(Local(Path("tm.ini")), "Report", "Follow", ""), std::string("1"));
        dlgAnalysis->close();
        QVERIFY(!dlgAnalysis->tmrFollow->isActive());

        Open(Path("survey.crf"));
        QVERIFY(dlgAnalysis->mnuFollow->isChecked());
        QVERIFY(dlgAnalysis->tmrFollow->isActive());
        dlgAnalysis->mnuFollow->trigger();
        QVERIFY(!dlgAnalysis->mnuFollow->isChecked());
        QVERIFY(!dlgAnalysis->tmrFollow->isActive());
        QCOMPARE(IniReadString(Local(Path("tm.ini")), "Report", "Follow", ""), std::string("0"));

        // Not following: the table stays as loaded.
        AppendLines(Path("survey.crf"), {Record(1, 4600, 40)});
        F.FollowTick();
        QCOMPARE(Column(0), QStringList({"2", "9", "10", "100"}));
    }

    void followWaitsWhileADialogIsOpen()
    {
        WriteFollowSetting(Local(Path("tm.ini")), true);
        Open(Path("survey.crf"));
        AppendLines(Path("survey.crf"), {Record(1, 4600, 40)});
        QStringList whileOpen;
        WhenModal<TfrmGaps>([&](TfrmGaps* gaps) {
            F.FollowTick();
            whileOpen = Column(0);
            gaps->btnCancel->click();
        });
        dlgAnalysis->mnuSetGapTime->trigger();
        QCOMPARE(whileOpen, QStringList({"2", "9", "10", "100"}));
        F.FollowTick();
        QCOMPARE(Column(0), QStringList({"1", "2", "9", "10", "100"}));
    }

    void followTellsABadLineOnce()
    {
        WriteFollowSetting(Local(Path("tm.ini")), true);
        Open(Path("survey.crf"));
        AppendLines(Path("survey.crf"), {"x,4600,40,False,False,0,,"});
        F.FollowTick();
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QCOMPARE(ErrorReportBox()->text(),
                 QStringLiteral("Line 11 of survey.crf: 'x' is not a valid integer value"));
        CloseErrorReport();
        QVERIFY(dlgAnalysis->PanelText(1).endsWith("(load stopped at line 11)"));

        // More lines behind it: the same line stops the load, told no more.
        AppendLines(Path("survey.crf"), {Record(1, 4700, 40)});
        F.FollowTick();
        F.FollowTick();
        QVERIFY(ErrorReportBox() == nullptr);
        QCOMPARE(Column(0), QStringList({"2", "9", "10", "100"}));
        QVERIFY(dlgAnalysis->PanelText(1).endsWith("(load stopped at line 11)"));
    }

    void quietSensorsAreMutedOnlyWhileTheFileIsWritten()
    {
        const auto muted = [](int rows) {
            QList<bool> list;
            for (int row = 1; row <= rows; ++row)
                list << dlgAnalysis->grdReport->RowMuted(row);
            return list;
        };
        // A finished survey: 9 and 100 went quiet long before its end, but
        // its rows keep their look, sorted or not, followed or not.
        Open(Path("survey.crf"));
        QCOMPARE(Column(0), QStringList({"2", "9", "10", "100"}));
        QCOMPARE(muted(4), QList<bool>({false, false, false, false}));
        ClickCell(0, 0, Qt::LeftButton);
        QCOMPARE(Column(0), QStringList({"100", "10", "9", "2"}));
        QCOMPARE(muted(4), QList<bool>({false, false, false, false}));
        dlgAnalysis->close();

        // Followed, and growing while shown: quiet by the clock, and the
        // muting goes with the sensor when the table is sorted.
        const std::int32_t now = DateTimeToRecordSeconds(F.Time());
        WriteLines(Path("live.crf"), {Record(21, now - 900, 80), Record(22, now - 700, 80),
                                      Record(21, now - 20, 80)});
        WriteFollowSetting(Local(Path("tm.ini")), true);
        Open(Path("live.crf"));
        QCOMPARE(muted(2), QList<bool>({false, false}));
        AppendLines(Path("live.crf"), {Record(23, now - 10, 80)});
        F.FollowTick();
        QCOMPARE(Column(0), QStringList({"21", "22", "23"}));
        QCOMPARE(muted(3), QList<bool>({false, true, false}));
        ClickCell(0, 0, Qt::LeftButton);
        QCOMPARE(Column(0), QStringList({"23", "22", "21"}));
        QCOMPARE(muted(3), QList<bool>({false, true, false}));
        // A shorter quiet threshold mutes more, at once.
        WhenModal<TfrmGaps>([](TfrmGaps* gaps) {
            gaps->speQuietDuration->SetValue(18);
            gaps->btnOk->click();
        });
        dlgAnalysis->mnuSetGapTime->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(muted(3), QList<bool>({true, true, false}), 5000);
        // Follow turned off: the table no longer follows, and its rows
        // keep their look.
        dlgAnalysis->mnuFollow->trigger();
        QCOMPARE(muted(3), QList<bool>({false, false, false}));
    }

    void followedFileGoesQuietByTheClock()
    {
        const std::int32_t now = DateTimeToRecordSeconds(F.Time());
        WriteLines(Path("live.crf"), {Record(21, now - 20, 80), Record(23, now - 10, 80)});
        WriteFollowSetting(Local(Path("tm.ini")), true);
        Open(Path("live.crf"));
        TStringGrid* grid = dlgAnalysis->grdReport;
        const auto muted = [grid] {
            QList<bool> rows;
            for (int row = 1; row < grid->RowCount(); ++row)
                rows << grid->RowMuted(row);
            return rows;
        };
        // The file grows while shown: it is being written, and the clock is
        // the measure from now on.
        AppendLines(Path("live.crf"), {Record(22, now - 5, 80)});
        F.FollowTick();
        QCOMPARE(Column(0), QStringList({"21", "22", "23"}));
        QCOMPARE(muted(), QList<bool>({false, false, false}));
        // Time passes without a line: 21 was heard 605 s ago, 22 590 s and
        // 23 595 s; ten seconds later 23 too has been silent for longer
        // than the gap, and 22 exactly as long.
        F.AddSeconds(585);
        F.FollowTick();
        QCOMPARE(muted(), QList<bool>({true, false, false}));
        F.AddSeconds(10);
        F.FollowTick();
        QCOMPARE(muted(), QList<bool>({true, false, true}));
    }

    void modalReportFromTheMainWindow()
    {
        // As the main window opens it: modally, and the print progress
        // window can still take the focus and give it back.
        dlgAnalysis->RecordFileName = Local(Path("survey.crf"));
        dlgAnalysis->SettingsFileName = Local(Path("tm.ini"));
        bool checked = false;
        // Never left hanging should a check inside fail.
        QTimer::singleShot(20000, dlgAnalysis, &QDialog::reject);
        WhenModal<TdlgAnalysis>([&](TdlgAnalysis* report) {
            QTRY_COMPARE(report->grdReport->RowCount(), 5);
            ClickCell(4, 0, Qt::LeftButton);
            AppendLines(Path("survey.crf"), {Record(1, 4600, 40)});
            frmPrintProgress->show();
            frmPrintProgress->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(frmPrintProgress));
            frmPrintProgress->hide();
            report->TakeFocusBack();
            QTRY_COMPARE(Column(0), QStringList({"1", "2", "9", "10", "100"}));
            checked = true;
            report->mnuExit->trigger();
        });
        dlgAnalysis->exec();
        QVERIFY(checked);
        QVERIFY(SensorSummaries().empty());
    }
};

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    ReportWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "report_window_test.moc"
