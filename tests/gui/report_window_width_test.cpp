// The report window's width on a screen 1366 pixels wide: the designed
// size for a plain report; a survey's report shows its Verdict column
// whole, on the screen.

#include "windows/report/TmAnalysis.h"
#include "analysis/Verdicts.h"
#include "support/ui/Application.h"
#include "support/ui/StringGrid.h"
#include "testing/ReportWindowFixture.h"
#include "testing/SurveyFixture.h"
#include "testing/TestFiles.h"

#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

// True only when the Verdict column's title cell has a size and lies wholly inside the grid's
// viewport, from x 0 to the viewport's right edge; a column clipped on either side or scrolled off
// fails. It reads the global dlgAnalysis, so it means something only after the fixture has opened
// a report.
bool VerdictColumnWhole()
{
    const TStringGrid* grid = dlgAnalysis->grdReport;
    const QRect cell = grid->CellRect(VerdictColumn, 0);
    return !cell.isEmpty() && cell.x() >= 0 && cell.x() + cell.width() <= grid->viewport()->width();
}

} // namespace

class ReportWindowWidthTest : public QObject {
    Q_OBJECT

private:
    // Per-row fixture: the init and cleanup slots run before and after each data row, so every row
    // starts from the state F.Init() sets up.
    TReportWindowFixture F;

private slots:
    void init() { F.Init(); }
    void cleanup() { F.Cleanup(); }

    // The window is placed at x = left before the report opens. The last row starts at x 900,
    // where a widened window would run past a 1366-pixel screen, so it checks that the window
    // moves back onto the screen.
    void widthOnAScreenOf1366_data()
    {
        QTest::addColumn<bool>("details");
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("widened");
        QTest::newRow("no survey details: as designed") << false << 214 << false;
        QTest::newRow("survey details: the verdicts whole") << true << 214 << true;
        QTest::newRow("near the right edge: moved onto the screen") << true << 900 << true;
    }

    void widthOnAScreenOf1366()
    {
        QFETCH(bool, details);
        QFETCH(int, left);
        QFETCH(bool, widened);
        // The available area of the window's screen; the frame of a widened window must end up
        // inside it.
        const QRect screen = dlgAnalysis->screen()->availableGeometry();
        QVERIFY2(screen.width() >= 1366, "the test needs a screen 1366 pixels wide");
        // The record file is written for every row, and the details file only for survey rows,
        // under the same base name in the same folder.
        WriteFileBytes(F.Path("site-a.crf"), QByteArray::fromStdString(surveyfixture::RecordFileText()));
        if (details)
            WriteFileBytes(F.Path("site-a.survey.ini"), QByteArray::fromStdString(surveyfixture::DetailsFileText()));
        // Placed before opening, so the position seen afterwards shows only what opening the
        // report did to it.
        dlgAnalysis->move(left, 165);
        F.Open(F.Path("site-a.crf"));
        // The grid has one more row when the details file is present than without it.
        QCOMPARE(dlgAnalysis->grdReport->RowCount(), details ? 7 : 6);

        // Only the width adapts: the height is the same in every row.
        QCOMPARE(dlgAnalysis->height(), 584);
        if (!widened) {
            QCOMPARE(dlgAnalysis->size(), QSize(847, 584));
            QCOMPARE(dlgAnalysis->pos(), QPoint(left, 165));
            // The designed width cuts the survey's columns short.
            QVERIFY(!VerdictColumnWhole());
            return;
        }
        QVERIFY(dlgAnalysis->width() > 847);
        QVERIFY(VerdictColumnWhole());
        // Just wide enough: a column more would not fit.
        QVERIFY(dlgAnalysis->grdReport->CellRect(VerdictColumn + 1, 0).x() + 100
                > dlgAnalysis->grdReport->viewport()->width());
        // The frame, decoration included, must lie inside the available area.
        QVERIFY(screen.contains(dlgAnalysis->frameGeometry()));
        // The left edge stays put unless the frame would cross the screen's right edge. With a
        // 1366-wide screen at x 0, left 900 and a frame 1000 wide, x is min(900, 1366 - 1000) =
        // 366.
        QCOMPARE(dlgAnalysis->x(), std::min(left, screen.right() + 1 - dlgAnalysis->frameGeometry().width()));

        // Shown again, it keeps its width.
        const int width = dlgAnalysis->width();
        // Closing and reopening the same file shows whether the widened width survives the next
        // open.
        dlgAnalysis->close();
        F.Open(F.Path("site-a.crf"));
        QCOMPARE(dlgAnalysis->width(), width);
    }
};

int main(int argc, char** argv)
{
    // The offscreen platform's one screen is made 1366 x 768.
    QTemporaryDir folder;
    // The screen file is written only on the offscreen platform; on any other platform the real
    // screen is used, and the width check in the test stops a narrower one.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && folder.isValid()) {
        const QString config = folder.filePath("screens.json");
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(R"({"screens": [{"name": "Wide", "x": 0, "y": 0, "width": 1366, "height": 768,
                           "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            file.close();
            // The platform reads QT_QPA_PLATFORM when the application object is built, so the
            // variable is replaced first. The folder is declared in main so the file is still
            // there when that happens.
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
        }
    }
    // Built only after the environment is set up, so its screen is the configured 1366 x 768 one.
    TApplication application(argc, argv);
    ReportWindowWidthTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "report_window_width_test.moc"
