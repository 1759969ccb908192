// The map without a window: telmora-cli map draws the plan whole and
// undistorted with each sensor's colour at its position (read from the
// pixels of its PNG), and the survey report has a map page after page 1
// with its title, its legend and the markers' colours (read from a
// rendering of the PDF).

#include "testing/PdfText.h"
#include "testing/RecordLines.h"
#include "testing/RunCli.h"
#include "testing/TempFolder.h"

#include "outputs/MapPainting.h"

#include <QImage>
#include <QTest>

#include <cstdlib>
#include <fstream>

using namespace testsupport;

namespace {

constexpr long long Start = 1326801600;
// The plan: a plain image three times as wide as high, of a colour no
// marker has.
const QColor PlanColour(200, 230, 255);

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Sensor 1 good, 2 weak (failing), 3 heard but not expected (a remark),
// 9 expected and never heard; each placed, two at the plan's edges.
void WriteSurvey(const std::string& folder)
{
    std::vector<std::string> lines;
    for (long long t = Start; t < Start + 7200; t += 60)
        for (int id = 1; id <= 3; ++id)
            lines.push_back(RecordLine(id, t + id, id == 2 ? 20 : 80));
    WriteText(folder + "/site.crf", Lines(lines));
    QImage plan(600, 200, QImage::Format_RGB32);
    plan.fill(PlanColour);
    plan.save(QString::fromStdString(folder + "/plan.png"));
    WriteText(folder + "/site.survey.ini", "[Survey]\r\nSite=Depot\r\nExpectedIDs=1,2,9\r\n\r\n[Map]\r\n"
                                           "Plan1=plan.png\r\nPlan1Name=Ground floor\r\n"
                                           "Receiver=1,0.700,0.800\r\nSensor1=1,0.100,0.500\r\n"
                                           "Sensor2=1,0.500,0.500\r\nSensor3=1,1.000,0.500\r\n"
                                           "Sensor9=1,0.300,0.000\r\n");
}

bool Close(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The plan's rectangle in a picture: where its colour is.
QRect PlanBox(const QImage& image, int tolerance)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Close(image.pixelColor(x, y), PlanColour, tolerance))
                box |= QRect(x, y, 1, 1);
    return box;
}

struct TPlaced {
    double X, Y;
    TMarkerShade Shade;
};
const std::vector<TPlaced> Placed = {{0.1, 0.5, TMarkerShade::Green},
                                     {0.5, 0.5, TMarkerShade::Red},
                                     {1.0, 0.5, TMarkerShade::Amber}};

// The plan whole, of its own aspect, each marker's colour at its place and
// the sensor never heard grey beside its cross.
void CheckPicture(const QImage& image, int tolerance)
{
    const QRect box = PlanBox(image, tolerance);
    QVERIFY(!box.isEmpty());
    QVERIFY(box.left() > 0 && box.top() > 0 && box.right() < image.width() - 1 && box.bottom() < image.height() - 1);
    QVERIFY2(std::abs(double(box.width()) / box.height() - 3.0) < 0.05,
             qPrintable(QStringLiteral("%1 x %2").arg(box.width()).arg(box.height())));
    const auto at = [&box](double x, double y) {
        return QPoint(box.left() + static_cast<int>(std::lround(x * (box.width() - 1))),
                      box.top() + static_cast<int>(std::lround(y * (box.height() - 1))));
    };
    for (const TPlaced& placed : Placed) {
        const QColor seen = image.pixelColor(at(placed.X, placed.Y));
        QVERIFY2(Close(seen, MarkerColour(placed.Shade), tolerance), qPrintable(seen.name()));
    }
    const QPoint never = at(0.3, 0.0);
    int grey = 0;
    int darkest = 255;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const QColor seen = image.pixelColor(never + QPoint(dx, dy));
            grey += Close(seen, MarkerColour(TMarkerShade::NeverHeard), tolerance) ? 1 : 0;
            if (std::abs(dx) <= 1 && std::abs(dy) <= 1)
                darkest = std::min(darkest, seen.lightness());
        }
    QVERIFY(grey >= 4);
    QVERIFY(darkest < 60);
}

} // namespace

class MapOutputsTest : public QObject {
    Q_OBJECT

private slots:
    void cliPngKeepsThePlanWholeWithEachColourAtItsPosition()
    {
        TTempFolder temp;
        QVERIFY(temp.IsValid());
        const std::string folder = temp.Path();
        WriteSurvey(folder);
        const TCliResult result = RunCli(TELMORA_CLI, folder,
                                         {"map", folder + "/site.crf", "--png", folder + "/map.png", "--pdf", folder + "/map.pdf"});
        QCOMPARE(result.Status, 0);
        QVERIFY(result.Out.find("sensor,plan,x,y,verdict,colour\n") != std::string::npos);
        QVERIFY(result.Out.find("3,1,1.000,0.500,Unexpected,\"amber\"\n") != std::string::npos);
        QVERIFY(result.Out.find("9,1,0.300,0.000,Not heard,\"grey, crossed\"\n") != std::string::npos);
        const QImage image(QString::fromStdString(folder + "/map.png"));
        QVERIFY(!image.isNull());
        CheckPicture(image, 0);
        const std::string text = PdfText(folder + "/map.pdf");
        for (const char* word : {"Ground floor", "Good", "Remarks only", "Failing", "Never heard", "Receiver"})
            QVERIFY2(text.find(word) != std::string::npos, word);

        // By RSSI margin the weak one stays red; an unknown colouring is refused.
        const TCliResult margin = RunCli(TELMORA_CLI, folder, {"map", folder + "/site.crf", "--colour", "margin"});
        QCOMPARE(margin.Status, 0);
        QVERIFY(margin.Out.find("2,1,0.500,0.500,Weak,\"red\"\n") != std::string::npos);
        QCOMPARE(RunCli(TELMORA_CLI, folder, {"map", folder + "/site.crf", "--colour", "pink"}).Status, 2);
    }

    void missingPlanIsNamedAndTheMarkersStillDrawn()
    {
        TTempFolder temp;
        QVERIFY(temp.IsValid());
        const std::string folder = temp.Path();
        WriteSurvey(folder);
        std::remove((folder + "/plan.png").c_str());
        const TCliResult result = RunCli(TELMORA_CLI, folder, {"map", folder + "/site.crf", "--png", folder + "/map.png"});
        QCOMPARE(result.Status, 0);
        QVERIFY(result.Err.find("plan.png") != std::string::npos);
        QVERIFY(result.Err.find("blank plan") != std::string::npos);
        const QImage image(QString::fromStdString(folder + "/map.png"));
        QVERIFY(!image.isNull());
        bool red = false;
        for (int y = 0; y < image.height() && !red; ++y)
            for (int x = 0; x < image.width() && !red; ++x)
                red = image.pixelColor(x, y) == MarkerColour(TMarkerShade::Red);
        QVERIFY(red);
    }

    void surveyReportHasAMapPageAfterPageOne()
    {
        TTempFolder temp;
        QVERIFY(temp.IsValid());
        const std::string folder = temp.Path();
        WriteSurvey(folder);
        const std::string pdf = folder + "/report.pdf";
        const TCliResult result = RunCli(TELMORA_CLI, folder,
                                         {"survey-report", folder + "/site.crf", "--csv", folder + "/t.csv", "--pdf", pdf});
        QCOMPARE(result.Status, 0);
        const std::vector<std::string> pages = PdfPages(pdf);
        QVERIFY(pages.size() >= 3);
        QVERIFY(pages[0].find("Map:") == std::string::npos);
        // The map has its page to itself: the table starts on the next.
        QVERIFY(pages[1].find("Sensor table") == std::string::npos);
        QVERIFY(pages[2].find("Sensor table") != std::string::npos);
        for (const char* word : {"Map: Ground floor", "Good", "Remarks only", "Failing", "Never heard", "Receiver"})
            QVERIFY2(pages[1].find(word) != std::string::npos, word);
        const std::string png = folder + "/page";
        const std::string command = "pdftoppm -png -r 100 -f 2 -l 2 -singlefile '" + pdf + "' '" + png + "'";
        QCOMPARE(std::system(command.c_str()), 0);
        const QImage image(QString::fromStdString(png + ".png"));
        QVERIFY(!image.isNull());
        CheckPicture(image, 12);
    }
};

QTEST_MAIN(MapOutputsTest)
#include "gui_map_outputs_test.moc"
