// The report window's map: opened from View, markers coloured by the
// table's verdicts, a sensor of the list placed by dropping it on the plan,
// a marker moved by dragging and taken off with Delete, the last change
// undone, the positions saved into the survey details, and the selected
// sensor shared with the table both ways.

#include "analysis/SensorSummaries.h"
#include "analysis/SurveyDetails.h"
#include "windows/report/TmAnalysis.h"
#include "windows/report/ReportModel.h"
#include "windows/MapCanvas.h"
#include "windows/MapWindow.h"
#include "support/ui/StringGrid.h"
#include "testing/RecordLines.h"
#include "testing/ReportWindowFixture.h"
#include "testing/ReportWindowOpen.h"
#include "testing/WindowTestSupport.h"

#include <QAction>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace testsupport;

namespace {

constexpr long long Start = 1326801600;

// Sensors 1 to 4 every minute for two hours, sensor 3 weak; 9 expected and
// never heard.
std::vector<std::string> Survey()
{
    std::vector<std::string> lines;
    for (long long t = Start; t < Start + 7200; t += 60)
        for (int id = 1; id <= 4; ++id)
            lines.push_back(RecordLine(id, t + id, id == 3 ? 20 : 80));
    return lines;
}

bool Near(double a, double b)
{
    return std::abs(a - b) < 0.01;
}

QStringList ListedItems(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << QString::number(list->item(i)->data(Qt::UserRole).toLongLong());
    return items;
}

} // namespace

class MapWindowTest : public QObject {
    Q_OBJECT

private:
    TReportWindowFixture F;

    TfrmMap* OpenMap()
    {
        OpenReportWindow(F.Path("survey.crf"), F.SettingsFile());
        dlgAnalysis->findChild<QAction*>("mnuMap")->trigger();
        TfrmMap* window = dlgAnalysis->findChild<TfrmMap*>();
        if (window == nullptr || !window->isVisible())
            return nullptr;
        window->resize(900, 600);
        QCoreApplication::processEvents();
        return window;
    }

    static void Drop(TMapCanvas* canvas, const QByteArray& item, const QPointF& at)
    {
        // As a drag from the list arrives: entering the plan, then let go.
        QMimeData data;
        data.setData(MapDragFormat, item);
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &drop);
    }

private slots:
    void init()
    {
        F.Init();
        WriteLines(F.Path("survey.crf"), Survey());
        QImage plan(400, 300, QImage::Format_RGB32);
        plan.fill(QColor(250, 250, 240));
        QVERIFY(plan.save(F.Path("plan.png")));
        WriteFileBytes(F.Path("survey.survey.ini"), "[Survey]\r\nExpectedIDs=1-4,9\r\n\r\n[Map]\r\n"
                                                    "Plan1=plan.png\r\nPlan1Name=Ground floor\r\n"
                                                    "Receiver=1,0.500,0.500\r\nSensor1=1,0.200,0.200\r\n"
                                                    "Sensor3=1,0.800,0.200\r\nSensor9=1,0.200,0.800\r\n");
    }

    void cleanup() { F.Cleanup(); }

    void menuItemOpensTheMapColouredByVerdict()
    {
        QAction* item = dlgAnalysis->findChild<QAction*>("mnuMap");
        QVERIFY(item != nullptr);
        QCOMPARE(item->text(), QStringLiteral("&Map"));
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
        QVERIFY(dlgAnalysis->mnuView->actions().contains(item));
        TfrmMap* window = OpenMap();
        QVERIFY(window != nullptr);
        // Placed sensors on the plan, the others (receiver placed) in the list.
        QCOMPARE(ListedItems(window->lstUnplaced), QStringList({"2", "4"}));
        const QImage picture = window->Canvas->grab().toImage();
        struct TCase {
            std::int32_t Sensor;
            double X, Y;
            TMarkerShade Shade;
        };
        for (const TCase& c : {TCase{1, 0.2, 0.2, TMarkerShade::Green}, TCase{3, 0.8, 0.2, TMarkerShade::Red}}) {
            const QPointF at = window->Canvas->PointOf(c.X, c.Y);
            QCOMPARE(picture.pixelColor(at.toPoint()), MarkerColour(c.Shade));
        }
        // Never heard: grey, crossed in black through the middle.
        const QPoint never = window->Canvas->PointOf(0.2, 0.8).toPoint();
        int grey = 0;
        int darkest = 255;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const QColor seen = picture.pixelColor(never + QPoint(dx, dy));
                grey += seen == MarkerColour(TMarkerShade::NeverHeard) ? 1 : 0;
                if (std::abs(dx) <= 1 && std::abs(dy) <= 1)
                    darkest = std::min(darkest, seen.lightness());
            }
        QVERIFY(grey >= 4);
        QVERIFY(darkest < 40);
        // The tooltip's figures and findings.
        QCOMPARE(window->Canvas->ItemAt(window->Canvas->PointOf(0.8, 0.2)), std::optional<std::int64_t>(3));
        QVERIFY(window->lblLegend->text().contains("Failing"));
        // By RSSI margin sensor 3 stays red, by delivery it is green.
        window->SetColouring(TMapColouring::Delivery);
        const QImage byDelivery = window->Canvas->grab().toImage();
        QCOMPARE(byDelivery.pixelColor(window->Canvas->PointOf(0.8, 0.2).toPoint()), MarkerColour(TMarkerShade::Green));
        QVERIFY(window->lblLegend->text().contains("Delivery below"));
    }

    void placeMoveRemoveUndoAndSave()
    {
        TfrmMap* window = OpenMap();
        QVERIFY(window != nullptr);
        TMapCanvas* canvas = window->Canvas;
        QVERIFY(!window->btnSave->isEnabled());

        // Sensor 2 dropped from the list onto the plan.
        Drop(canvas, "sensor 2", canvas->PointOf(0.7, 0.4));
        QVERIFY(window->Map().Sensors.count(2) == 1);
        QVERIFY(Near(window->Map().Sensors.at(2).X, 0.7) && Near(window->Map().Sensors.at(2).Y, 0.4));
        QCOMPARE(ListedItems(window->lstUnplaced), QStringList({"4"}));
        // A drop beside the plan places nothing.
        Drop(canvas, "sensor 4", QPointF(2, 2));
        QCOMPARE(window->Map().Sensors.count(4), std::size_t{0});

        // Sensor 1 dragged to another place.
        const QPoint from = canvas->PointOf(0.2, 0.2).toPoint();
        const QPoint to = canvas->PointOf(0.6, 0.8).toPoint();
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, from + QPoint(10, 10));
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
        QVERIFY(Near(window->Map().Sensors.at(1).X, 0.6) && Near(window->Map().Sensors.at(1).Y, 0.8));
        QCOMPARE(canvas->SelectedSensor(), 1);
        // Deleted: back in the list.
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_Delete);
        QCOMPARE(window->Map().Sensors.count(1), std::size_t{0});
        QCOMPARE(ListedItems(window->lstUnplaced), QStringList({"1", "4"}));
        // Undo: back where it was dragged; again: where it was at first.
        QVERIFY(window->Undo());
        QVERIFY(Near(window->Map().Sensors.at(1).X, 0.6));
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(Near(window->Map().Sensors.at(1).X, 0.2) && Near(window->Map().Sensors.at(1).Y, 0.2));
        QVERIFY(window->Map().Sensors.count(2) == 1);

        // Saved into the details, the rest of them kept.
        QVERIFY(window->btnSave->isEnabled());
        window->btnSave->click();
        QVERIFY(!window->btnSave->isEnabled());
        std::vector<std::string> problems;
        const TSurveyDetails saved = ReadSurveyDetails(Local(F.Path("survey.survey.ini")), &problems);
        QVERIFY(problems.empty());
        QCOMPARE(saved.Map, window->Map());
        QCOMPARE(saved.ExpectedIDs, (std::vector<std::int32_t>{1, 2, 3, 4, 9}));
        QCOMPARE(saved.Map.Plans.size(), std::size_t{1});
        QVERIFY(Near(saved.Map.Sensors.at(2).X, 0.7));
    }

    void selectionSharedWithTheTable()
    {
        TfrmMap* window = OpenMap();
        QVERIFY(window != nullptr);
        // A click on sensor 3's marker: its row becomes the table's current.
        QTest::mouseClick(window->Canvas, Qt::LeftButton, {}, window->Canvas->PointOf(0.8, 0.2).toPoint());
        const QModelIndex current = dlgAnalysis->Selection()->currentIndex();
        QVERIFY(current.isValid());
        QCOMPARE(dlgAnalysis->Model().SensorAt(current.row()), 3);
        // The table's current row: its sensor ringed on the map, or chosen
        // in the list when not placed.
        dlgAnalysis->SelectSensor(1);
        QCOMPARE(window->Canvas->SelectedSensor(), 1);
        dlgAnalysis->SelectSensor(4);
        QVERIFY(window->lstUnplaced->currentItem() != nullptr);
        QCOMPARE(window->lstUnplaced->currentItem()->data(Qt::UserRole).toLongLong(), 4);
        // And a sensor chosen in the list: its row in the table.
        window->lstUnplaced->setCurrentRow(0);
        QCOMPARE(dlgAnalysis->Model().SensorAt(dlgAnalysis->Selection()->currentIndex().row()),
                 window->lstUnplaced->item(0)->data(Qt::UserRole).toInt());
    }
};

QTEST_MAIN(MapWindowTest)
#include "map_window_test.moc"
