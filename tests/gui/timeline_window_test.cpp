// The report window's timeline: opened from View, its rows in the table's
// order, the selected sensor kept in step with the table both ways, zoom,
// pan and fit on time, and a followed file that grows.

#include "analysis/FollowSettings.h"
#include "analysis/SensorSummaries.h"
#include "windows/report/TmAnalysis.h"
#include "windows/TmGaps.h"
#include "app/Windows.h"
#include "windows/PrnProg.h"
#include "windows/TimelineWindow.h"
#include "outputs/TimelinePainting.h"
#include "analysis/Timeline.h"
#include "support/ui/Application.h"
#include "support/ui/StringGrid.h"
#include "testing/LoadedSummaries.h"
#include "testing/ReportWindowOpen.h"
#include "testing/ReportWindowFixture.h"
#include "testing/WindowTestSupport.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QImage>
#include <QPainter>
#include <QMessageBox>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace testsupport;

namespace {

constexpr long long Start = 1326801600; // on the hour

// Twelve sensors over two hours, each at its own pace, sensor 5 silent for
// half an hour, so that the order by transmissions differs from the order
// by ID.
std::vector<std::string> Survey(long long until)
{
    std::vector<std::string> lines;
    for (long long t = Start; t < until; t += 10) {
        for (int id = 1; id <= 12; ++id) {
            if ((t - Start) % (30 * id) != 0)
                continue;
            if (id == 5 && t > Start + 1800 && t < Start + 3600)
                continue;
            lines.push_back(RecordLine(id, t, 40 + id * 5));
        }
    }
    return lines;
}

QStringList GridOrder()
{
    QStringList ids;
    for (int row = 1; row < dlgAnalysis->grdReport->RowCount(); ++row)
        ids << QString::fromStdString(dlgAnalysis->grdReport->Cell(0, row));
    return ids;
}

QStringList TimelineOrder()
{
    const TTimelineCanvas* canvas = dlgAnalysis->findChild<TfrmTimeline*>()->Canvas;
    QStringList ids;
    for (const std::size_t row : canvas->View().Rows)
        ids << QString::number(canvas->Timeline()->RowSensor(row));
    return ids;
}

} // namespace

class TimelineWindowTest : public QObject {
    Q_OBJECT

private:
    TReportWindowFixture F;

    QString Path(const QString& name) const { return F.Path(name); }

    TTimelineCanvas* OpenTimeline()
    {
        OpenReportWindow(Path("survey.crf"), Local(Path("tm.ini")));
        dlgAnalysis->findChild<QAction*>("mnuTimeline")->trigger();
        TfrmTimeline* window = dlgAnalysis->findChild<TfrmTimeline*>();
        if (window == nullptr || !window->isVisible() || window->Canvas->Timeline() == nullptr)
            return nullptr;
        return window->Canvas;
    }

private slots:
    void init()
    {
        F.Init();
        WriteLines(Path("survey.crf"), Survey(Start + 7200));
    }

    void cleanup()
    {
        F.Cleanup();
    }

    void menuItemOpensTheTimeline()
    {
        QCOMPARE(dlgAnalysis->findChild<QAction*>("mnuTimeline")->text(), QStringLiteral("&Timeline"));
        QVERIFY(dlgAnalysis->mnuView->actions().contains(dlgAnalysis->findChild<QAction*>("mnuTimeline")));
        QCOMPARE(dlgAnalysis->findChild<QAction*>("mnuTimeline")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
        TTimelineCanvas* canvas = OpenTimeline();
        QVERIFY(canvas != nullptr);
        QCOMPARE(canvas->Timeline()->RowCount(), std::size_t{12});
        QCOMPARE(TimelineOrder(), GridOrder());
    }

    void selectionKeptInStepBothWays()
    {
        TTimelineCanvas* canvas = OpenTimeline();
        QVERIFY(canvas != nullptr);
        TStringGrid* grid = dlgAnalysis->grdReport;

        // The table sorted by transmissions: the timeline's rows follow.
        dlgAnalysis->FillReportGrid(4, false);
        QCOMPARE(TimelineOrder(), GridOrder());
        QVERIFY(TimelineOrder() != QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));

        // A click on the table's fourth row selects its sensor in the timeline.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 4).center());
        QCOMPARE(grid->Row(), 4);
        QVERIFY(canvas->HasSelection());
        QCOMPARE(QString::number(canvas->SelectedSensor()), GridOrder().at(3));
        // Down in the table: the next one.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->Row(), 5);
        QCOMPARE(QString::number(canvas->SelectedSensor()), GridOrder().at(4));

        // A click on the timeline's second row selects its sensor in the table.
        const TTimelineLayout layout = canvas->CurrentLayout();
        const QPoint second(layout.Cells.left() + layout.Cells.width() / 2,
                            layout.Cells.top() + layout.RowHeight + layout.RowHeight / 2);
        QTest::mouseClick(canvas, Qt::LeftButton, {}, second);
        QCOMPARE(grid->Row(), 2);
        QCOMPARE(QString::number(SelectedSensorID), GridOrder().at(1));
        QCOMPARE(QString::number(canvas->SelectedSensor()), GridOrder().at(1));
        // Up in the timeline: the first row, in both.
        QTest::keyClick(canvas, Qt::Key_Up);
        QCOMPARE(grid->Row(), 1);
        QCOMPARE(QString::number(canvas->SelectedSensor()), GridOrder().at(0));
    }

    void zoomPanAndFit()
    {
        TTimelineCanvas* canvas = OpenTimeline();
        QVERIFY(canvas != nullptr);
        const TTimeline& timeline = *canvas->Timeline();
        const std::int64_t first = timeline.FirstTime();
        const std::int64_t end = timeline.LastTime() + 1;
        QCOMPARE(canvas->ShownFrom(), first);
        QCOMPARE(canvas->ShownTo(), end);
        QVERIFY(canvas->ShowsWholeSpan());

        // + zooms in around the middle.
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_Plus);
        const std::int64_t length = canvas->ShownTo() - canvas->ShownFrom();
        QVERIFY(length < end - first);
        QVERIFY(std::abs(length - (end - first) * 2 / 3) <= 1);
        QVERIFY(!canvas->ShowsWholeSpan());
        // Right pans later by a quarter, and no further than the end.
        const std::int64_t from = canvas->ShownFrom();
        QTest::keyClick(canvas, Qt::Key_Right);
        QVERIFY(std::abs(canvas->ShownFrom() - (from + length / 4)) <= 1);
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(canvas, Qt::Key_Right);
        QCOMPARE(canvas->ShownTo(), end);
        QCOMPARE(canvas->ShownTo() - canvas->ShownFrom(), length);
        // Ctrl+wheel zooms in around the pointer: the time under it stays.
        const TTimelineLayout layout = canvas->CurrentLayout();
        const QPoint at(layout.Cells.left() + layout.Cells.width() / 4, layout.Cells.top() + 5);
        const std::int64_t under = TimelineTimeAt(layout, at.x());
        QWheelEvent wheel(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(canvas, &wheel);
        QVERIFY(canvas->ShownTo() - canvas->ShownFrom() < length);
        QVERIFY(std::abs(TimelineTimeAt(canvas->CurrentLayout(), at.x()) - under) <= 60);
        // Never shorter than a minute.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(canvas, Qt::Key_Plus);
        QCOMPARE(canvas->ShownTo() - canvas->ShownFrom(), std::int64_t{60});
        // Fit: the whole span again.
        dlgAnalysis->findChild<TfrmTimeline*>()->btnFit->click();
        QCOMPARE(canvas->ShownFrom(), first);
        QCOMPARE(canvas->ShownTo(), end);
    }

    void savesThePictureAsPngAndPdf()
    {
        TTimelineCanvas* canvas = OpenTimeline();
        QVERIFY(canvas != nullptr);
        TfrmTimeline* window = dlgAnalysis->findChild<TfrmTimeline*>();
        QString proposed;
        QString folder;
        AnswerFileDialog(Path("picture.png"), [&](QFileDialog* dialog) {
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                proposed = name->text();
            folder = dialog->directory().absolutePath();
        });
        window->btnSavePng->click();
        QCOMPARE(proposed, QStringLiteral("surveyTimeline.png"));
        QCOMPARE(folder, F.Folder());
        QImage picture(Path("picture.png"));
        // As wide as ever, as tall as its twelve rows and legend need: the
        // lowest thing painted lies just above the margin at the bottom.
        QCOMPARE(picture.width(), 1600);
        QVERIFY(picture.height() < 900);
        int lowest = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); x += 2)
                if (picture.pixelColor(x, y) != QColor(Qt::white))
                    lowest = y;
        QVERIFY2(picture.height() - lowest < 30, qPrintable(QString::number(picture.height() - lowest)));
        AnswerFileDialog(Path("picture.pdf"));
        window->btnSavePdf->click();
        QFile pdf(Path("picture.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
        // Never onto the record file: it stays as it was.
        const QByteArray before = [&] {
            QFile record(Path("survey.crf"));
            return record.open(QIODevice::ReadOnly) ? record.readAll() : QByteArray();
        }();
        AnswerFileDialog(Path("survey.crf"));
        window->btnSavePng->click();
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        ErrorReportBox()->button(QMessageBox::Ok)->click();
        QFile record(Path("survey.crf"));
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(record.readAll(), before);
    }

    // Shading by delivery against each sensor's period: one reporting every
    // 5 minutes, all heard, is darker than one reporting every minute that
    // loses half its reports (three heard, three lost), though it is heard
    // five times less often; read from the painted pixels.
    void steadySensorIsShadedDarkerThanOneLosingHalfItsReports()
    {
        std::vector<std::string> lines;
        int report = 0;
        for (long long t = Start; t < Start + 8 * 3600; t += 60, ++report) {
            if ((t - Start) % 300 == 0)
                lines.push_back(RecordLine(1, t, 80));
            if (report % 6 < 3)
                lines.push_back(RecordLine(2, t + 7, 80));
        }
        WriteLines(Path("rates.crf"), lines);
        TTimeline timeline;
        QVERIFY(BuildTimeline(Local(Path("rates.crf")), TGapSettings{}, {}, timeline));
        TTimelineView view;
        view.Rows = TimelineRowsFor(timeline, {1, 2});
        view.Legend = false;
        QImage image(1200, 300, QImage::Format_RGB32);
        QPainter painter(&image);
        PaintTimeline(painter, image.rect(), timeline, view);
        const TTimelineLayout layout = LayoutTimeline(painter, image.rect(), timeline, view);
        painter.end();
        QCOMPARE(layout.RowsShown, std::size_t{2});
        // The mean lightness along the middle of each row's cells.
        const auto lightness = [&](std::size_t position) {
            const int y = layout.Cells.top() + static_cast<int>(position) * layout.RowHeight + layout.RowHeight / 4;
            double total = 0;
            int count = 0;
            for (int x = layout.Cells.left() + 20; x < layout.Cells.right() - 20; ++x, ++count)
                total += image.pixelColor(x, y).lightnessF();
            return total / count;
        };
        const double steady = lightness(0);
        const double lossy = lightness(1);
        QVERIFY2(steady + 0.1 < lossy, qPrintable(QStringLiteral("%1 %2").arg(steady).arg(lossy)));
        QVERIFY(steady < 0.5);
    }

    void followsAGrowingFile()
    {
        TTimelineCanvas* canvas = OpenTimeline();
        QVERIFY(canvas != nullptr);
        const std::int64_t last = canvas->Timeline()->LastTime();
        dlgAnalysis->mnuFollow->trigger();
        QVERIFY(dlgAnalysis->mnuFollow->isChecked());
        WriteLines(Path("survey.crf"), {RecordLine(5, Start + 9000, 99), RecordLine(13, Start + 9010, 98)},
                   true);
        QTRY_COMPARE(canvas->Timeline()->LastTime(), std::int64_t{Start + 9010});
        QVERIFY(canvas->Timeline()->LastTime() > last);
        // A new sensor, a new row; the whole span still shown.
        QCOMPARE(canvas->View().Rows.size(), std::size_t{13});
        QCOMPARE(canvas->ShownTo(), std::int64_t{Start + 9011});
        QCOMPARE(TimelineOrder(), GridOrder());
        dlgAnalysis->mnuFollow->trigger();
    }
};

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    TimelineWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "timeline_window_test.moc"
