/*
 * Keeps and paints a running test's live view. TLiveView owns the sensor list and the last RSSI
 * per sensor. Heard stores each record's RSSI; Update rebuilds the sensor list from the quiet
 * watch, restyles the receiver line, refills the "Quiet now" list and asks the board to repaint.
 * TLiveBoard holds only pointers to the view's sensor list, plan image and map, and reads them
 * when it paints, so they must outlive it. Start clears the last test and loads the survey map and
 * first plan for the record file; without a usable plan the board paints tiles only.
 */
#include "windows/main/LiveView.h"

#include "analysis/SurveyDetails.h"
#include "records/Coverage.h"
#include "support/ui/Fonts.h"
#include "support/ui/LocalText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The quiet sensors' text colour, and the receiver line's background when it is quiet or heard.
const QColor QuietText(0x9c, 0x00, 0x06);
const QColor ReceiverQuietGround(0xff, 0xc0, 0xc0);
const QColor ReceiverHeardGround(0xd8, 0xf0, 0xd8);
// Type sizes in pixels for normal and large type.
constexpr int NormalPixels = 13;
constexpr int LargePixels = 28;

// The size is set in pixels, not points, so it matches the board's pixel measurements on any
// screen density.
QFont ViewFont(int pixels, bool bold = false)
{
    QFont font;
    font.setFamilies(SansFontFamilies());
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

TLiveBoard::TLiveBoard(QWidget* parent) : QWidget(parent)
{
    setObjectName("brdLive");
    setMinimumSize(320, 200);
    // PaintBoard fills the whole rectangle first, so Qt need not clear the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLiveBoard::SetPlan(const TMapPlanImage* plan, const TSurveyMap* map, int planNumber)
{
    FPlan = plan;
    FMap = map;
    FPlanNumber = planNumber;
    update();
}

void TLiveBoard::SetLarge(bool large)
{
    FLarge = large;
    update();
}

void TLiveBoard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintBoard(painter, rect());
}

void TLiveBoard::PaintBoard(QPainter& painter, const QRect& rect) const
{
    painter.fillRect(rect, QColor(0xf4, 0xf4, 0xf4));
    painter.setFont(ViewFont(FLarge ? LargePixels : NormalPixels, FLarge));
    // Before SetSensors there is nothing to draw but the background.
    if (FSensors == nullptr)
        return;
    if (FPlan == nullptr || FMap == nullptr) {
        PaintTiles(painter, rect, *FSensors);
        return;
    }
    TMapScene scene;
    scene.Plan = FPlan;
    std::vector<TLiveSensor> unplaced;
    // A sensor goes on the plan only when the map holds its position on this plan number; sensors
    // without a position, or placed on another plan, become tiles.
    for (const TLiveSensor& sensor : *FSensors) {
        const auto placed = FMap->Sensors.find(sensor.ID);
        if (placed != FMap->Sensors.end() && placed->second.Plan == FPlanNumber)
            scene.Markers.push_back({sensor.ID, placed->second.X, placed->second.Y, sensor.Shade, false});
        else
            unplaced.push_back(sensor);
    }
    // The receiver is drawn only when its position is on the plan shown.
    if (FMap->HaveReceiver && FMap->Receiver.Plan == FPlanNumber) {
        scene.HaveReceiver = true;
        scene.ReceiverX = FMap->Receiver.X;
        scene.ReceiverY = FMap->Receiver.Y;
    }
    // The sensors the plan has no place for, as tiles in a row below it.
    const int strip = unplaced.empty() ? 0 : QFontMetrics(painter.font()).height() * 3;
    // The strip comes off the bottom, then the margins: 20 on the left, top and bottom and 60 on
    // the right. A 900 by 400 board with a 15-pixel font and unplaced sensors has a 45-pixel
    // strip, leaving an area at 20, 20 of 820 by 315.
    const QRectF area = QRectF(rect.adjusted(0, 0, 0, -strip)).adjusted(20, 20, -60, -20);
    const QRectF planRect = MapPlanRect(FPlan->Size(), area);
    // Large type makes the markers 1.8 times their usual radius.
    PaintMapPlan(painter, planRect, scene, MapMarkerRadius(planRect) * (FLarge ? 1.8 : 1.0));
    if (!unplaced.empty())
        PaintTiles(painter, QRect(rect.left(), rect.bottom() - strip + 1, rect.width(), strip), unplaced);
}

void TLiveBoard::PaintTiles(QPainter& painter, const QRect& rect, const std::vector<TLiveSensor>& sensors) const
{
    const std::size_t count = sensors.size();
    if (count == 0)
        return;
    // Tiles as large as the room allows, at least the type's size.
    const QFontMetrics metrics(painter.font());
    // The narrowest tile holds seven digits plus 8 pixels.
    const int least = metrics.horizontalAdvance(QStringLiteral("8888888")) + 8;
    const double room = static_cast<double>(rect.width()) * rect.height() / static_cast<double>(count);
    // Square cells fill about 95% of the room per tile, at least the narrowest width and at most
    // 1.5 times the rectangle's height. For example, 24 sensors in 600 by 400 get room 10000, side
    // 95 and 6 columns.
    const int side = std::min(std::max(least, static_cast<int>(std::sqrt(room) * 0.95)),
                              std::max(least, rect.height() * 3 / 2));
    const int columns = std::max(1, rect.width() / side);
    // Cells are two thirds as tall as wide, and at least two text lines plus 6, but never taller
    // than the rectangle. In that example, with a 15-pixel font, they are 63 high, so 4 rows take
    // 252 pixels.
    const int height = std::min(std::max(metrics.height() * 2 + 6, side * 2 / 3), std::max(rect.height(), 1));
    for (std::size_t i = 0; i < count; ++i) {
        const TLiveSensor& sensor = sensors[i];
        // Each tile is 3 pixels smaller than its cell, leaving a gap between tiles.
        const QRect tile(rect.left() + static_cast<int>(i % static_cast<std::size_t>(columns)) * side,
                         rect.top() + static_cast<int>(i / static_cast<std::size_t>(columns)) * height, side - 3,
                         height - 3);
        // Rows only grow with i, so once a tile starts below the rectangle, every later one would
        // too.
        if (tile.top() > rect.bottom())
            break;
        painter.fillRect(tile, MarkerColour(sensor.Shade));
        // Red tiles get white text for contrast.
        painter.setPen(sensor.Shade == TMarkerShade::Red ? Qt::white : Qt::black);
        const QRect top(tile.left(), tile.top() + 2, tile.width(), tile.height() / 2);
        const QRect bottom(tile.left(), tile.top() + tile.height() / 2, tile.width(), tile.height() / 2 - 2);
        painter.drawText(top, Qt::AlignCenter, QString::number(sensor.ID));
        painter.drawText(bottom, Qt::AlignCenter,
                         sensor.RSSI < 0 ? QStringLiteral("-") : QStringLiteral("RSSI %1").arg(sensor.RSSI));
    }
}

// The Qt::Window flag makes the view a top-level window of its own even though it has a parent.
TLiveView::TLiveView(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("frmLiveView");
    setWindowTitle("Live view");
    resize(900, 600);
    lblReceiver = new QLabel(this);
    lblReceiver->setObjectName("lblReceiver");
    lblReceiver->setAutoFillBackground(true);
    lblReceiver->setMargin(4);
    Board = new TLiveBoard(this);
    // The board points at the vector object, not its elements, so refilling it in Update keeps the
    // pointer valid.
    Board->SetSensors(&FSensors);
    lstQuiet = new QTreeWidget(this);
    lstQuiet->setObjectName("lstLiveQuiet");
    lstQuiet->setColumnCount(3);
    lstQuiet->setHeaderLabels({"Quiet now", "for", "RSSI"});
    lstQuiet->setRootIsDecorated(false);
    lstQuiet->setUniformRowHeights(true);
    lstQuiet->setSelectionMode(QAbstractItemView::NoSelection);
    lstQuiet->header()->setStretchLastSection(false);
    lstQuiet->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstQuiet->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    lstQuiet->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    lstQuiet->setFixedWidth(260);
    chkLarge = new QCheckBox("&Large type", this);
    chkLarge->setObjectName("chkLarge");
    connect(chkLarge, &QCheckBox::toggled, this, [this](bool on) { SetLarge(on); });

    auto* top = new QHBoxLayout;
    top->addWidget(lblReceiver, 1);
    top->addWidget(chkLarge);
    auto* middle = new QHBoxLayout;
    middle->addWidget(Board, 1);
    middle->addWidget(lstQuiet);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    // Applies the normal fonts at start, matching the unchecked box.
    SetLarge(false);
}

void TLiveView::SetLarge(bool large)
{
    Board->SetLarge(large);
    lblReceiver->setFont(ViewFont(large ? LargePixels : NormalPixels + 2, true));
    // The quiet list uses three quarters of the large size, 21 pixels, and is widened to fit.
    lstQuiet->setFont(ViewFont(large ? LargePixels * 3 / 4 : NormalPixels));
    lstQuiet->setFixedWidth(large ? 420 : 260);
}

void TLiveView::Start(const std::string& recordFile)
{
    // Sensors and RSSIs of an earlier test are dropped.
    FSensors.clear();
    FRSSI.clear();
    const TSurveyDetails details = ReadSurveyDetails(SurveyDetailsFileName(recordFile));
    FMap = details.Map;
    const std::vector<int> plans = FMap.PlanNumbers();
    // A plan is used only when the map has at least one plan and at least one placed sensor.
    FHavePlan = !plans.empty() && !FMap.Sensors.empty();
    if (FHavePlan) {
        // Both the plan image and the map are members, so the pointers handed to the board stay
        // valid for the view's lifetime.
        FPlan.Load(MapPlanPath(FMap, plans.front(), recordFile));
        Board->SetPlan(&FPlan, &FMap, plans.front());
    } else {
        Board->SetPlan(nullptr, nullptr, 0);
    }
    setWindowTitle(QStringLiteral("Live view - ") + FromLocal(recordFile));
}

void TLiveView::Stop()
{
    // The board keeps the last sensors it showed; only the receiver line changes, its tint reset
    // to the palette's base colour.
    lblReceiver->setText(QStringLiteral("No test is recording"));
    QPalette palette = lblReceiver->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    lblReceiver->setPalette(palette);
}

void TLiveView::Heard(const TCoverageRecord& record)
{
    FRSSI[record.ID] = record.RSSI;
}

void TLiveView::Update(const TQuietSensors& sensors, std::int64_t now)
{
    const std::int64_t threshold = sensors.Threshold();
    FSensors.clear();
    for (const TWatchedSensor& watched : sensors.Watched()) {
        TLiveSensor sensor;
        sensor.ID = watched.ID;
        // Clamped at zero, so a last-heard time after now shows as no silence.
        sensor.Silence = std::max<std::int64_t>(0, now - watched.LastHeard);
        sensor.EverHeard = watched.EverHeard;
        sensor.Quiet = watched.Quiet;
        sensor.Shade = LiveMarkerShade(watched.EverHeard, watched.Quiet, sensor.Silence, threshold);
        const auto rssi = FRSSI.find(watched.ID);
        // -1 when no record of this sensor has arrived since Start.
        sensor.RSSI = rssi == FRSSI.end() ? -1 : rssi->second;
        FSensors.push_back(sensor);
    }

    const bool receiverQuiet = sensors.ReceiverQuiet();
    const std::int64_t receiverSilence = std::max<std::int64_t>(0, now - sensors.LastLineTime());
    lblReceiver->setText(receiverQuiet ? QStringLiteral("Receiver heard nothing for %1")
                                             .arg(FromLocal(QuietSpanText(receiverSilence)))
                                       : QStringLiteral("Receiver: last line %1 ago")
                                             .arg(FromLocal(QuietSpanText(receiverSilence))));
    QPalette palette = lblReceiver->palette();
    palette.setColor(QPalette::Window, receiverQuiet ? ReceiverQuietGround : ReceiverHeardGround);
    palette.setColor(QPalette::WindowText, receiverQuiet ? QuietText : QColor(Qt::black));
    lblReceiver->setPalette(palette);

    // Quiet first, longest quiet first; then the others, longest silent first.
    std::vector<const TLiveSensor*> order;
    for (const TLiveSensor& sensor : FSensors)
        order.push_back(&sensor);
    // Quiet sensors sort before the rest, and within each group by longer silence; stable_sort
    // keeps the watch's order for equal silences.
    std::stable_sort(order.begin(), order.end(), [](const TLiveSensor* a, const TLiveSensor* b) {
        if (a->Quiet != b->Quiet)
            return a->Quiet;
        return a->Silence > b->Silence;
    });
    int quiet = 0;
    // Updates are held off while the list is cleared and refilled, so it repaints once rather than
    // once per item.
    lstQuiet->setUpdatesEnabled(false);
    lstQuiet->clear();
    for (const TLiveSensor* sensor : order) {
        auto* item = new QTreeWidgetItem(
            lstQuiet, {QStringLiteral("Sensor %1").arg(sensor->ID), FromLocal(QuietSpanText(sensor->Silence)),
                       sensor->RSSI < 0 ? QString() : QString::number(sensor->RSSI)});
        // The ID is stored on the row so that QuietOrder can read back the order shown.
        item->setData(0, Qt::UserRole, sensor->ID);
        if (sensor->Quiet) {
            ++quiet;
            for (int column = 0; column < 3; ++column)
                item->setForeground(column, QuietText);
        }
    }
    // The header counts only the quiet rows, though the list holds every sensor watched.
    lstQuiet->headerItem()->setText(0, QStringLiteral("Quiet now (%1)").arg(quiet));
    lstQuiet->setUpdatesEnabled(true);
    Board->update();
}

// Returns every row in display order: the quiet sensors first, then the others.
std::vector<std::int32_t> TLiveView::QuietOrder() const
{
    std::vector<std::int32_t> ids;
    for (int i = 0; i < lstQuiet->topLevelItemCount(); ++i)
        ids.push_back(lstQuiet->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return ids;
}
