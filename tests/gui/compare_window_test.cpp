// The comparison window: opened from the report window with the report
// shown as A and the chosen file as B, its table (the same cells as the
// CSV), sorting by a click on a title, worse and better rows told apart by
// tint and by word, the summary line, and the CSV and PDF it writes.

#include "windows/CompareWindow.h"
#include "analysis/Comparison.h"
#include "analysis/SensorSummaries.h"
#include "windows/report/TmAnalysis.h"
#include "windows/TmGaps.h"
#include "app/Windows.h"
#include "windows/PrnProg.h"
#include "support/WholeFile.h"
#include "support/ui/Application.h"
#include "support/ui/StringGrid.h"
#include "testing/CompareFixture.h"
#include "testing/PdfText.h"
#include "testing/ReportWindowOpen.h"
#include "testing/ReportWindowFixture.h"
#include "testing/WindowTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <string>

using namespace testsupport;

namespace {

// Time format handed to each TfrmCompare that FixtureWindow builds.
const std::string TimeFormat = "hh:mm:ss dd/mmm/yy";

// The grid's rows, title row first, each as its cells joined by ",".
QStringList GridLines(const TStringGrid* grid)
{
    QStringList lines;
    for (int row = 0; row < grid->RowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid->ColCount(); ++col)
            cells << QString::fromStdString(grid->Cell(col, row));
        lines << cells.join(',');
    }
    return lines;
}

// Column 0 of each data row in on-screen order, skipping title row 0; the tests read the current
// sort order from it, for example {"1","2","3","4","5"} before any click.
QStringList Ids(const TStringGrid* grid)
{
    QStringList ids;
    for (int row = 1; row < grid->RowCount(); ++row)
        ids << QString::fromStdString(grid->Cell(0, row));
    return ids;
}

void ClickTitle(TStringGrid* grid, int col, Qt::MouseButton button)
{
    // The wanted title must be scrolled into view before its rectangle is taken, since the QVERIFY
    // below rejects an empty rectangle; std::max keeps the left column at 1 or more, so columns 0
    // and 1 both scroll to 1.
    grid->SetLeftCol(std::max(col, 1));
    const QRect cell = grid->CellRect(col, 0);
    // QVERIFY inside a void helper returns only from this helper; the test is marked failed but
    // the caller's next line still runs.
    QVERIFY(!cell.isEmpty());
    // The click goes to the viewport, which receives the grid's mouse events; the button picks the
    // direction, right for ascending and left or middle for descending, as
    // titlesSortAsTheReportsDo shows.
    QTest::mouseClick(grid->viewport(), button, Qt::NoModifier, cell.center());
}

} // namespace

class CompareWindowTest : public QObject {
    Q_OBJECT

private:
    // Gives each test a fresh folder through Init and Cleanup; Path resolves names inside it.
    TReportWindowFixture F;

    QString Path(const QString& name) const { return F.Path(name); }

    // Builds the comparison straight from the two fixture files, without going through the report
    // window: before.crf as A, after.crf as B, default gap settings. Returns an empty pointer if
    // the window is not exposed in time, which callers check with QVERIFY(window).
    std::unique_ptr<TfrmCompare> FixtureWindow()
    {
        auto window = std::make_unique<TfrmCompare>(
            CompareRecordFiles(Local(Path("before.crf")), Local(Path("after.crf")), TGapSettings{}),
            TimeFormat);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return {};
        return window;
    }

private slots:
    // Runs before each test, so every test starts from the same two surveys whatever the one
    // before it did.
    void init()
    {
        F.Init();
        WriteFileBytes(Path("before.crf"), QByteArray::fromStdString(CompareFixtureBeforeText()));
        WriteFileBytes(Path("after.crf"), QByteArray::fromStdString(CompareFixtureAfterText()));
    }

    void cleanup()
    {
        F.Cleanup();
    }

    void compareWithFromTheReportWindow()
    {
        // before.crf becomes the report shown, read with the tm.ini settings file in the fixture
        // folder.
        OpenReportWindow(Path("before.crf"), Local(Path("tm.ini")));
        QCOMPARE(dlgAnalysis->findChild<QAction*>("mnuCompareWith")->text(), QStringLiteral("&Compare with..."));
        QVERIFY(dlgAnalysis->mnuFile->actions().contains(dlgAnalysis->findChild<QAction*>("mnuCompareWith")));

        // Kept so the end of the test can check the panel's span text comes back unchanged once
        // the comparison closes.
        const QString span = dlgAnalysis->PanelText(1);
        QString proposedFolder;
        // The answer is queued before the menu fires; the callback records which folder the dialog
        // offered, expected to be the fixture folder that holds before.crf.
        AnswerFileDialog(Path("after.crf"), [&proposedFolder](QFileDialog* dialog) {
            proposedFolder = dialog->directory().absolutePath();
        });
        QStringList shown;
        QString summary;
        QString files;
        bool opened = false;
        // The compare window runs modally, so its grid, summary and file label are copied inside
        // the callback before Close ends it; the checks run only after trigger has returned.
        WhenModal<TfrmCompare>([&](TfrmCompare* window) {
            opened = true;
            shown = GridLines(window->grdCompare);
            summary = window->lblSummary->text();
            if (auto* label = window->findChild<QLabel*>("lblFiles"))
                files = label->text();
            window->mnuClose->trigger();
        });
        dlgAnalysis->findChild<QAction*>("mnuCompareWith")->trigger();
        // QTRY_VERIFY polls the event loop until the callback has run or its default timeout
        // passes.
        QTRY_VERIFY(opened);

        QCOMPARE(proposedFolder, QDir(F.Folder()).absolutePath());
        // The grid holds exactly what the CSV holds, sorted by Id.
        QStringList expected;
        for (const std::string& row : CompareFixtureJudgedCsvRows())
            expected << QString::fromStdString(row);
        QCOMPARE(shown, expected);
        // Worked from the fixture: A has 4 sensors, B 4, and 3 are in both, giving 4 + 4 - 3 = 5
        // rows, the five Ids of the grid. Fixed 1 + still failing 2 + same 0 make up the 3 shared
        // sensors; new 1 and gone 1 are the 2 unshared ones.
        QCOMPARE(summary,
                 QStringLiteral("The change fixed 1 sensor, broke 0; 2 still fail; site FAIL -> FAIL.\n"
                                "In A 4, in B 4, in both 3; fixed 1, still failing 2, same 0, new 1, "
                                "gone 1. A spans %1; B spans %2.\nBetter or worse: a sensor passing in both surveys "
                                "whose RSSI p10 moved by more than 3 or whose delivery moved by more than 2 "
                                "percentage points; a smaller move is the same.")
                     .arg(CompareFixtureSpanBefore, CompareFixtureSpanAfter));
        QVERIFY2(files.contains("A (before): " + Path("before.crf")), qPrintable(files));
        QVERIFY2(files.contains("B (after): " + Path("after.crf")), qPrintable(files));
        // The report is still the one shown before, its span text back in place.
        QCOMPARE(QString::fromStdString(dlgAnalysis->RecordFileName), Path("before.crf"));
        QCOMPARE(dlgAnalysis->PanelText(1), span);
        // Five rows, the title plus four, agree with the 4 sensors of A in the summary.
        QCOMPARE(dlgAnalysis->grdReport->RowCount(), 5);
    }

    void aBadChosenFileIsToldAndNothingOpens()
    {
        WriteFileBytes(Path("bad.crf"), QByteArray::fromStdString(Lines({RecordLine(1, 100, 50), "1,abc,50"})));
        OpenReportWindow(Path("before.crf"), Local(Path("tm.ini")));
        AnswerFileDialog(Path("bad.crf"));
        QString told;
        bool compared = false;
        WhenModal<QMessageBox>([&told](QMessageBox* box) {
            told = box->text();
            box->accept();
        });
        // The compare window is awaited for only 2000 ms; if it shows anyway, compared is set and
        // the window rejected so the test does not hang.
        WhenModal<TfrmCompare>([&compared](TfrmCompare* window) {
            compared = true;
            window->reject();
        }, 2000);
        dlgAnalysis->findChild<QAction*>("mnuCompareWith")->trigger();
        QTRY_VERIFY(!told.isEmpty());
        QCOMPARE(told, QStringLiteral("Line 2 of bad.crf: 'abc' is not a valid integer value"));
        // A short wait after the message, so that a compare window opened late would still set
        // compared before the check.
        QTest::qWait(200);
        QVERIFY(!compared);
    }

    void titlesSortAsTheReportsDo()
    {
        const auto window = FixtureWindow();
        QVERIFY(window);
        TStringGrid* grid = window->grdCompare;
        // FixtureWindow starts in Id order.
        QCOMPARE(Ids(grid), QStringList({"1", "2", "3", "4", "5"}));

        // Right button ascending: from worst to best.
        ClickTitle(grid, ComparisonChangeColumn, Qt::RightButton);
        QCOMPARE(Ids(grid), QStringList({"3", "2", "5", "1", "4"}));
        QCOMPARE(grid->SortMarkColumn(), ComparisonChangeColumn);
        QVERIFY(grid->SortMarkAscending());
        // Left and middle buttons descending.
        ClickTitle(grid, 4, Qt::LeftButton);
        QCOMPARE(Ids(grid), QStringList({"1", "2", "4", "5", "3"}));
        ClickTitle(grid, 7, Qt::MiddleButton);
        QCOMPARE(Ids(grid), QStringList({"1", "5", "2", "3", "4"}));
        // The window reports the same column and direction as the grid's sort mark: column 7,
        // descending after the middle click.
        QCOMPARE(window->SortColumn(), 7);
        QVERIFY(!window->SortAscending());
        // The serial number does not sort: nothing changes.
        ClickTitle(grid, ComparisonSerialColumn, Qt::RightButton);
        QCOMPARE(Ids(grid), QStringList({"1", "5", "2", "3", "4"}));
        // The mark also stays on column 7: a click on a column that does not sort changes neither
        // the order nor the mark.
        QCOMPARE(grid->SortMarkColumn(), 7);
    }

    void everyTitleSortsBothWaysInTheCoresOrder()
    {
        const auto window = FixtureWindow();
        QVERIFY(window);
        TStringGrid* grid = window->grdCompare;
        const TComparison& comparison = window->Comparison();
        // Highlight sensor 2; the highlight stays on it whatever the order.
        const int rowOf2 = Ids(grid).indexOf("2") + 1;
        QVERIFY(rowOf2 > 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->CellRect(0, rowOf2).center());
        QCOMPARE(grid->Row(), rowOf2);
        int sorted = 0;
        // Each sortable column is clicked ascending and then descending, and the grid is checked
        // against SortedComparisonRows on the window's own TComparison, so the grid order and the
        // core order have to match.
        for (int col = 0; col < ComparisonColumnCount; ++col) {
            if (!ComparisonColumnSorts(col))
                continue;
            ++sorted;
            for (const bool ascending : {true, false}) {
                ClickTitle(grid, col, ascending ? Qt::RightButton : Qt::LeftButton);
                QStringList expected;
                for (const TComparisonRow* row : SortedComparisonRows(comparison, col, ascending))
                    expected << QString::number(row->SensorID);
                QCOMPARE(Ids(grid), expected);
                QCOMPARE(window->Rows(), SortedComparisonRows(comparison, col, ascending));
                QCOMPARE(grid->SortMarkColumn(), col);
                QCOMPARE(grid->SortMarkAscending(), ascending);
                QCOMPARE(QString::fromStdString(grid->Cell(0, grid->Row())), QStringLiteral("2"));
            }
        }
        // The count shows that exactly one of the ComparisonColumnCount columns does not sort.
        QCOMPARE(sorted, ComparisonColumnCount - 1);
    }

    void worseAndBetterDifferInTintAndInWord()
    {
        const auto window = FixtureWindow();
        QVERIFY(window);
        TStringGrid* grid = window->grdCompare;
        // The tints have to differ, or the row checks below could pass with a single colour.
        QVERIFY(TCompareModel::WorseTint() != TCompareModel::BetterTint());
        for (int row = 1; row < grid->RowCount(); ++row) {
            const QString change = QString::fromStdString(grid->Cell(ComparisonChangeColumn, row));
            const QColor tint = grid->RowTint(row);
            if (change == "worse")
                QCOMPARE(tint, TCompareModel::WorseTint());
            else if (change == "better")
                QCOMPARE(tint, TCompareModel::BetterTint());
            else
                QVERIFY2(!tint.isValid(), qPrintable(change));
        }
        // The tint follows its row when the order changes.
        ClickTitle(grid, ComparisonChangeColumn, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(grid->Cell(ComparisonChangeColumn, 2)), QStringLiteral("better"));
        QCOMPARE(grid->RowTint(2), TCompareModel::BetterTint());
        QCOMPARE(QString::fromStdString(grid->Cell(ComparisonChangeColumn, 4)), QStringLiteral("worse"));
        QCOMPARE(grid->RowTint(4), TCompareModel::WorseTint());

        // On screen the two rows are painted in different colours (the
        // grid scrolled back to its first columns).
        grid->SetLeftCol(1);
        const QImage shot = grid->grab().toImage();
        const QRect better = grid->CellRect(0, 2);
        const QRect worse = grid->CellRect(0, 4);
        const QRect betterCell = grid->CellRect(1, 2);
        const QRect worseCell = grid->CellRect(1, 4);
        QVERIFY(!better.isEmpty() && !worse.isEmpty());
        // grab() images the whole grid while CellRect is in viewport coordinates, so the
        // viewport's offset inside the grid is added to land the pixel read inside the cell.
        const QPoint offset = grid->viewport()->mapTo(grid, QPoint(0, 0));
        // Column 1 is sampled 2 pixels in from its corner, to read the painted background rather
        // than a grid line.
        QCOMPARE(shot.pixelColor(betterCell.topLeft() + offset + QPoint(2, 2)), TCompareModel::BetterTint());
        QCOMPARE(shot.pixelColor(worseCell.topLeft() + offset + QPoint(2, 2)), TCompareModel::WorseTint());
    }

    void exportsCsvAndPdfInTheGridsOrder()
    {
        const auto window = FixtureWindow();
        QVERIFY(window);
        // Sorted worst first before the export, so the CSV order can be told apart from plain Id
        // order.
        ClickTitle(window->grdCompare, ComparisonChangeColumn, Qt::RightButton);

        QString proposed;
        AnswerFileDialog(Path("out.csv"), [&proposed](QFileDialog* dialog) {
            // selectedFiles holds the name the dialog proposes before it is answered: the A file's
            // base name followed by -compare.csv.
            proposed = dialog->selectedFiles().value(0);
        });
        window->ExportCSV();
        QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("before-compare.csv"));
        const QStringList lines = QString::fromLocal8Bit(FileBytes(Path("out.csv"))).split("\r\n");
        // Nine lines: the two file lines, two more lines, then the five data rows from index 4 on,
        // whose Ids must follow the grid's worst-first order.
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[0], "A: " + Path("before.crf") + "  " + CompareFixtureSpanBefore);
        QCOMPARE(lines[1], "B: " + Path("after.crf") + "  " + CompareFixtureSpanAfter);
        QStringList ids;
        for (int i = 4; i < lines.size(); ++i)
            ids << lines[i].section(',', 0, 0);
        QCOMPARE(ids, QStringList({"3", "2", "5", "1", "4"}));

        // Never over a record file: refused, the file kept.
        AnswerFileDialog(Path("after.crf"));
        bool refused = false;
        // ExportCSV throws EInputFileTarget when the target chosen is one of the compared record
        // files; the byte check afterwards shows after.crf untouched.
        try {
            window->ExportCSV();
        } catch (const EInputFileTarget&) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(FileBytes(Path("after.crf")).toStdString(), CompareFixtureAfterText());

        AnswerFileDialog(Path("out.pdf"));
        window->SavePDF();
        // PdfText pulls the text out of the written PDF; its A and B lines carry bare file names,
        // where the CSV carries full paths.
        const std::string text = PdfText(Local(Path("out.pdf")));
        QVERIFY2(text.find("A: before.crf") != std::string::npos, text.c_str());
        QVERIFY2(text.find("B: after.crf") != std::string::npos, text.c_str());
        QVERIFY2(text.find("worse") != std::string::npos, text.c_str());
    }
};

int main(int argc, char** argv)
{
    // The application object is created before the test object, so the widgets made in each test
    // have an application to belong to.
    TApplication application(argc, argv);
    CompareWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "compare_window_test.moc"
