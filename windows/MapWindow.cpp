/*
 * Lets the user edit a survey's map, its floor plans and where the sensors and the receiver sit on
 * them, and saves it into the survey details. The working map lives in FMap. Place, Remove and
 * AddPlan each copy the map first and pass that copy to Change, which keeps it for Undo and calls
 * Refresh. Refresh builds the painted scene from FMap, the plan chosen in cbxPlan, the cached plan
 * image, the verdicts and the colouring, then rebuilds the legend and the not-placed list. The
 * canvas's ItemPlaced and ItemRemoved signals drive Place and Remove.
 */
#include "windows/MapWindow.h"

#include "analysis/SurveyDetails.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ui/LocalText.h"
#include "windows/MapCanvas.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

// Changes kept for Undo.
constexpr std::size_t MaxUndo = 100;
// Pairs of title and pattern separated by '|', with patterns in a pair split by ';'; it is handed
// to ExecuteOpenDialog by the Add plan button.
const char* const PlanFilter = "Floor plans (PNG, JPEG, SVG)|*.png;*.jpg;*.jpeg;*.svg|All files|*";

// The list of sensors not placed: a drag carries the item in MapDragFormat.
class TMapItemList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // Drags from this list carry only MapDragFormat, so the canvas can tell them apart from other
    // drops.
    QStringList mimeTypes() const override { return {QString::fromLatin1(MapDragFormat)}; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        if (items.isEmpty())
            return nullptr;
        auto* data = new QMimeData;
        // Only the first item is used; the list allows a single selection. The row's UserRole
        // holds MapReceiverItem or a sensor ID, so sensor 1001 gives "sensor 1001" and the
        // receiver gives "receiver".
        const qint64 item = items.front()->data(Qt::UserRole).toLongLong();
        data->setData(MapDragFormat, item == MapReceiverItem ? QByteArray("receiver")
                                                             : "sensor " + QByteArray::number(item));
        return data;
    }
};

// The plan file as the details keep it: relative to the record's folder
// when it lies within it, else the full path.
std::string StoredPlanName(const std::string& imageFile, const std::string& recordFile)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(FolderOf(recordFile)).lexically_normal();
    // The result is empty when the paths cannot be related and starts with ".." when the image
    // lies outside the folder. With the folder /data/site, /data/site/plans/a.png gives
    // "plans/a.png", while /data/other.png gives "../other.png", so its full path is kept.
    const std::filesystem::path relative = std::filesystem::path(imageFile).lexically_normal().lexically_relative(folder);
    if (error || relative.empty() || *relative.begin() == "..")
        return imageFile;
    return relative.string();
}

} // namespace

TfrmMap::TfrmMap(QWidget* parent) : QWidget(parent, Qt::Window), FPlanDialog(this)
{
    setObjectName("frmMap");
    setWindowTitle("Map");
    resize(960, 640);

    Canvas = new TMapCanvas(this);
    Canvas->SetTipSource([this](std::int32_t id) { return TipOf(id); });
    lstUnplaced = new TMapItemList(this);
    lstUnplaced->setObjectName("lstUnplaced");
    lstUnplaced->setDragEnabled(true);
    lstUnplaced->setDragDropMode(QAbstractItemView::DragOnly);
    lstUnplaced->setSelectionMode(QAbstractItemView::SingleSelection);
    cbxPlan = new QComboBox(this);
    cbxPlan->setObjectName("cbxPlan");
    cbxColour = new QComboBox(this);
    cbxColour->setObjectName("cbxColour");
    // Each entry holds its TMapColouring as an int; SetColouring finds the entry again with
    // findData.
    for (const TMapColouring colouring : {TMapColouring::Verdict, TMapColouring::Delivery, TMapColouring::Margin})
        cbxColour->addItem(MapColouringTitle(colouring), static_cast<int>(colouring));
    btnAddPlan = new QPushButton("&Add plan...", this);
    btnAddPlan->setObjectName("btnAddPlan");
    btnUndo = new QPushButton("&Undo", this);
    btnUndo->setObjectName("btnUndo");
    btnSave = new QPushButton("&Save positions", this);
    btnSave->setObjectName("btnSave");
    lblMessage = new QLabel(this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setWordWrap(true);
    lblMessage->setStyleSheet("color: #a01010");
    lblLegend = new QLabel(this);
    lblLegend->setObjectName("lblLegend");
    lblLegend->setTextFormat(Qt::RichText);

    auto* planLabel = new QLabel("&Plan:", this);
    planLabel->setBuddy(cbxPlan);
    auto* colourLabel = new QLabel("&Colour by:", this);
    colourLabel->setBuddy(cbxColour);
    auto* listLabel = new QLabel("&Not placed (drag onto the plan):", this);
    listLabel->setBuddy(lstUnplaced);
    auto* side = new QVBoxLayout;
    side->addWidget(planLabel);
    side->addWidget(cbxPlan);
    side->addWidget(btnAddPlan);
    side->addWidget(colourLabel);
    side->addWidget(cbxColour);
    side->addWidget(lblLegend);
    side->addWidget(listLabel);
    side->addWidget(lstUnplaced, 1);
    side->addWidget(btnUndo);
    side->addWidget(btnSave);
    auto* left = new QVBoxLayout;
    left->addWidget(lblMessage);
    left->addWidget(Canvas, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(side);
    lstUnplaced->setFixedWidth(220);

    connect(Canvas, &TMapCanvas::ItemPlaced, this, &TfrmMap::Place);
    connect(Canvas, &TMapCanvas::ItemRemoved, this, &TfrmMap::Remove);
    connect(Canvas, &TMapCanvas::SensorClicked, this, &TfrmMap::SensorClicked);
    // Picking a row tells listeners which sensor was chosen; the receiver row is not a sensor, so
    // it sends nothing. FillUnplaced and SetSelectedSensor block the list's signals, so their own
    // selections do not echo back.
    connect(lstUnplaced, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item != nullptr && item->data(Qt::UserRole).toLongLong() != MapReceiverItem)
            emit SensorClicked(static_cast<std::int32_t>(item->data(Qt::UserRole).toLongLong()));
    });
    // activated comes only from the user, not from setCurrentIndex, so FillPlans and ShowPlan call
    // Refresh themselves.
    connect(cbxPlan, &QComboBox::activated, this, [this] { Refresh(); });
    connect(cbxColour, &QComboBox::activated, this,
            [this] { SetColouring(static_cast<TMapColouring>(cbxColour->currentData().toInt())); });
    connect(btnUndo, &QPushButton::clicked, this, [this] { Undo(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnAddPlan, &QPushButton::clicked, this, [this] {
        std::string file;
        if (ExecuteOpenDialog(FPlanDialog, "png", FolderOf(FRecordFile), file, {}, "Add a floor plan", PlanFilter))
            AddPlan(file);
    });
    auto* undoKey = new QShortcut(QKeySequence::Undo, this);
    connect(undoKey, &QShortcut::activated, this, [this] { Undo(); });
    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    connect(saveKey, &QShortcut::activated, this, [this] { Save(); });
    // The plan combo is still empty here, so CurrentPlan gives plan 1.
    Refresh();
}

void TfrmMap::SetMap(const std::string& recordFile, const TSurveyMap& map)
{
    FRecordFile = recordFile;
    FMap = map;
    // The undo steps, the modified flag and the cached images all belong to the previous record;
    // images are keyed by plan number and found relative to the record file.
    FUndo.clear();
    FModified = false;
    FImages.clear();
    setWindowTitle(QStringLiteral("Map - ") + FromLocal(NameOf(recordFile)));
    // FillPlans must come first, because Refresh reads the plan to show from cbxPlan.
    FillPlans();
    Refresh();
}

void TfrmMap::SetSurvey(const std::vector<std::int32_t>& sensors, const TSurveyVerdicts& verdicts,
                        const std::string& timeFormat)
{
    FSensors = sensors;
    FVerdicts = verdicts;
    FTimeFormat = timeFormat;
    Refresh();
}

void TfrmMap::SetSelectedSensor(std::int32_t sensorID)
{
    Canvas->SetSelectedSensor(sensorID);
    // An unplaced sensor is selected quietly in the list. A placed one is ringed on the canvas,
    // and its plan is brought up if another plan is showing.
    for (int i = 0; i < lstUnplaced->count(); ++i) {
        if (lstUnplaced->item(i)->data(Qt::UserRole).toLongLong() == sensorID) {
            const QSignalBlocker quiet(lstUnplaced);
            lstUnplaced->setCurrentRow(i);
            return;
        }
    }
    // A sensor placed on another plan: that plan is shown.
    const auto placed = FMap.Sensors.find(sensorID);
    if (placed != FMap.Sensors.end() && placed->second.Plan != CurrentPlan())
        ShowPlan(placed->second.Plan);
}

int TfrmMap::CurrentPlan() const
{
    // An empty combo happens only before the first FillPlans; plan 1 is assumed then.
    return cbxPlan->count() == 0 ? 1 : cbxPlan->currentData().toInt();
}

void TfrmMap::ShowPlan(int number)
{
    const int index = cbxPlan->findData(number);
    if (index >= 0) {
        cbxPlan->setCurrentIndex(index);
        Refresh();
    }
}

void TfrmMap::SetColouring(TMapColouring colouring)
{
    FColouring = colouring;
    cbxColour->setCurrentIndex(cbxColour->findData(static_cast<int>(colouring)));
    Refresh();
}

void TfrmMap::Place(std::int64_t item, double x, double y)
{
    const TSurveyMap before = FMap;
    const TMapPosition position{CurrentPlan(), x, y};
    if (item == MapReceiverItem) {
        FMap.HaveReceiver = true;
        FMap.Receiver = position;
    } else {
        // A sensor already on the map is moved, because the assignment overwrites its old
        // position, even one on another plan.
        FMap.Sensors[static_cast<std::int32_t>(item)] = position;
    }
    Change(before);
}

void TfrmMap::Remove(std::int64_t item)
{
    const TSurveyMap before = FMap;
    if (item == MapReceiverItem)
        FMap.HaveReceiver = false;
    else if (FMap.Sensors.erase(static_cast<std::int32_t>(item)) == 0)
        return;
    Change(before);
}

bool TfrmMap::Undo()
{
    if (FUndo.empty())
        return false;
    // The whole earlier map comes back, plans included, so the plan list is refilled. The map
    // counts as modified even when this returns it to the saved state.
    FMap = FUndo.back();
    FUndo.pop_back();
    FModified = true;
    FillPlans();
    Refresh();
    return true;
}

void TfrmMap::AddPlan(const std::string& imageFile)
{
    const TSurveyMap before = FMap;
    const std::vector<int> numbers = FMap.PlanNumbers();
    TMapPlan plan;
    // The new number is one more than the last of PlanNumbers: for [1, 2, 4] it is 5. Past
    // MaxMapPlans nothing is added and nothing is said.
    plan.Number = numbers.empty() ? 1 : numbers.back() + 1;
    if (plan.Number > MaxMapPlans)
        return;
    plan.File = StoredPlanName(imageFile, FRecordFile);
    std::string name = NameOf(imageFile);
    // Only the last extension is cut, and a leading dot is kept: "floor.a.png" gives "floor.a" and
    // ".png" stays ".png".
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    plan.Name = name;
    FMap.Plans.push_back(plan);
    // A cached image can outlive its plan, for example after Undo removes an added plan, so the
    // same number added again must load its own file.
    FImages.erase(plan.Number);
    // Change refreshes while the combo still lacks the new plan; FillPlans adds it and ShowPlan
    // selects it and refreshes again.
    Change(before);
    FillPlans();
    ShowPlan(plan.Number);
}

bool TfrmMap::Save()
{
    const std::string fileName = SurveyDetailsFileName(FRecordFile);
    try {
        std::vector<std::string> problems;
        // The existing details are read and only the map is replaced, so their other contents are
        // written back. A failure in reading or writing is shown, and FModified stays set.
        TSurveyDetails details = ReadSurveyDetails(fileName, &problems);
        details.Map = FMap;
        details.HaveMap = true;
        WriteSurveyDetails(fileName, details);
    } catch (const std::exception& error) {
        QMessageBox::critical(this, windowTitle(), FromLocal(error.what()));
        return false;
    }
    FModified = false;
    Refresh();
    emit Saved();
    return true;
}

void TfrmMap::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmMap::Change(const TSurveyMap& before)
{
    // An edit that leaves the map equal, such as a marker dropped back where it was, adds no undo
    // step. Past MaxUndo the oldest step is dropped.
    if (before == FMap)
        return;
    FUndo.push_back(before);
    if (FUndo.size() > MaxUndo)
        FUndo.erase(FUndo.begin());
    FModified = true;
    Refresh();
}

void TfrmMap::FillPlans()
{
    // The plan shown is kept across the rebuild by its number; if that plan is gone, for example
    // after Undo, the first entry is shown. An empty map still lists plan 1.
    const int current = CurrentPlan();
    const QSignalBlocker quiet(cbxPlan);
    cbxPlan->clear();
    std::vector<int> numbers = FMap.PlanNumbers();
    if (numbers.empty())
        numbers.push_back(1);
    for (const int number : numbers)
        cbxPlan->addItem(QStringLiteral("%1: %2").arg(number).arg(FromStoredText(MapPlanTitle(FMap, number))), number);
    const int index = cbxPlan->findData(current);
    cbxPlan->setCurrentIndex(index >= 0 ? index : 0);
}

void TfrmMap::FillUnplaced()
{
    const qint64 current = lstUnplaced->currentItem() != nullptr
                               ? lstUnplaced->currentItem()->data(Qt::UserRole).toLongLong()
                               : MapReceiverItem - 1;
    const QSignalBlocker quiet(lstUnplaced);
    lstUnplaced->clear();
    const auto add = [this](const QString& text, qint64 item) {
        auto* entry = new QListWidgetItem(text, lstUnplaced);
        entry->setData(Qt::UserRole, item);
    };
    if (!FMap.HaveReceiver)
        add(QStringLiteral("Receiver"), MapReceiverItem);
    // Verdicts are indexed by sensor ID once, rather than searched for each listed sensor; for a
    // repeated ID, emplace keeps the first.
    std::map<std::int32_t, const TSurveySensor*> judged;
    for (const TSurveySensor& sensor : FVerdicts.Sensors)
        judged.emplace(sensor.SensorID, &sensor);
    // Rows follow FSensors, the table's order, and skip every sensor already on the map, whatever
    // its plan.
    for (const std::int32_t id : FSensors) {
        if (FMap.Sensors.count(id) != 0)
            continue;
        const auto found = judged.find(id);
        QString text = QStringLiteral("Sensor %1").arg(id);
        if (found != judged.end())
            text += QStringLiteral("  (") + QString::fromLatin1(VerdictText(found->second->Verdict)) + ")";
        add(text, id);
    }
    // The earlier choice is reselected by its item. A sensor that was just placed has no row any
    // more, so nothing ends up selected.
    for (int i = 0; i < lstUnplaced->count(); ++i)
        if (lstUnplaced->item(i)->data(Qt::UserRole).toLongLong() == current)
            lstUnplaced->setCurrentRow(i);
}

const TMapPlanImage& TfrmMap::ImageOf(int plan)
{
    const auto found = FImages.find(plan);
    if (found != FImages.end())
        return found->second;
    // Each plan's image is loaded only once. Its reference stays valid until SetMap clears the
    // cache or AddPlan erases that plan's entry, because std::map entries do not move.
    TMapPlanImage& image = FImages[plan];
    image.Load(MapPlanPath(FMap, plan, FRecordFile));
    return image;
}

QString TfrmMap::TipOf(std::int32_t sensorID) const
{
    const TSurveySensor* sensor = nullptr;
    // With a repeated ID the last match wins. A sensor without a verdict passes null, and
    // MapSensorLines still gets its ID.
    for (const TSurveySensor& each : FVerdicts.Sensors)
        if (each.SensorID == sensorID)
            sensor = &each;
    QStringList lines;
    for (const std::string& line : MapSensorLines(sensorID, sensor, FVerdicts.Criteria, FTimeFormat))
        lines << FromLocal(line);
    return lines.join('\n');
}

void TfrmMap::Refresh()
{
    const int plan = CurrentPlan();
    const TMapPlanImage& image = ImageOf(plan);
    TMapScene scene = MapSceneOf(FMap, plan, image, FVerdicts, FColouring);
    lblMessage->setText(scene.Message);
    // While the map has no plans at all, the scene's message is hidden.
    lblMessage->setVisible(!scene.Message.isEmpty() && !FMap.Plans.empty());
    QString legend;
    for (const TMapLegendEntry& entry : scene.Legend) {
        // A NeverHeard shade is drawn as a circled cross and every other shade as a filled dot,
        // each in its marker colour. The receiver's diamond is always appended last.
        const QString sign = entry.Shade == TMarkerShade::NeverHeard ? QStringLiteral("&#x2297;")
                                                                     : QStringLiteral("&#x25CF;");
        legend += QStringLiteral("<span style=\"color:%1; font-size:large\">%2</span> %3<br>")
                      .arg(MarkerColour(entry.Shade).name(), sign, FromLocal(entry.Text).toHtmlEscaped());
    }
    legend += QStringLiteral("<span style=\"color:%1; font-size:large\">&#x25C6;</span> Receiver")
                  .arg(ReceiverColour().name());
    lblLegend->setText(legend);
    Canvas->SetScene(std::move(scene));
    FillUnplaced();
    btnUndo->setEnabled(!FUndo.empty());
    btnSave->setEnabled(FModified);
    // " *" marks changes not yet saved, matching the enabled Save button.
    setWindowTitle(QStringLiteral("Map - ") + FromLocal(NameOf(FRecordFile)) + (FModified ? QStringLiteral(" *") : QString()));
}
