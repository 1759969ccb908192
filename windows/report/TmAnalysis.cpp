#include "windows/report/TmAnalysis.h"

#include "analysis/FollowSettings.h"
#include "analysis/GapSettings.h"
#include "analysis/SensorSummaries.h"
#include "records/ReadProblems.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ui/ActivationWatch.h"
#include "support/ui/Application.h"
#include "support/ui/Fonts.h"
#include "support/ui/HelpViewer.h"
#include "support/ui/LocalText.h"
#include "support/ui/PanelStatusBar.h"
#include "support/ui/RecordFileDrops.h"
#include "support/ui/StringGrid.h"
#include "support/ui/WindowFit.h"
#include "windows/PrnProg.h"
#include "windows/TmGaps.h"
#include "windows/report/ReportModel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>


int SelectedSensorID = 0;
std::string ReportTimeFormat;
std::string RecordFolder;
std::string SavedHelpFile;

TdlgAnalysis* dlgAnalysis = nullptr;

TdlgAnalysis::TdlgAnalysis(QWidget* parent)
    : QDialog(parent),
      dlgSave(this)
{
    setObjectName("dlgAnalysis");
    setWindowTitle("Coverage reports");
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont windowFont = font();
    windowFont.setFamilies(SansFontFamilies() + windowFont.families());
    windowFont.setPixelSize(ReportWindowFontPixels);
    setFont(windowFont);
    resize(847, 584);
    move(214, 165);

    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName("mnuMain");
    // The menu bar belongs to this window also on desktops that would move
    // it to the top of the screen.
    mnuMain->setNativeMenuBar(false);
    // Menu items carry their names, so later units and tests can find them.
    const auto item = [](auto* menu, const char* caption, const char* name) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    mnuFile = mnuMain->addMenu("&File");
    mnuFile->setObjectName("mnuFile");
    mnuSetGapTime = item(mnuFile, "&Settings", "mnuSetGapTime");
    mnuExportAllRawData = item(mnuFile, "Export &all raw data", "mnuExportAllRawData");
    mnuExportAsCSV = item(mnuFile, "&Export Table as CSV", "mnuExportAsCSV");
    mnuPrint = item(mnuFile, "&Print", "mnuPrint");
    mnuPrintPreview = item(mnuFile, "Print Pre&view", "mnuPrintPreview");
    mnuExit = item(mnuFile, "E&xit", "mnuExit");
    mnuView = mnuMain->addMenu("&View");
    mnuView->setObjectName("mnuView");
    mnuFollow = item(mnuView, "&Follow", "mnuFollow");
    mnuFollow->setCheckable(true);
    // A top-level item that acts when clicked, not a menu of its own.
    mnuHelp = item(mnuMain, "&Help", "mnuHelp");

    mnuPopup = new QMenu(this);
    mnuPopup->setObjectName("mnuPopup");
    mnuRSSIDistribution = item(mnuPopup, "&RSSI distribution", "mnuRSSIDistribution");
    mnuXIntervalDistribution = item(mnuPopup, "&Tx interval distribution", "mnuXIntervalDistribution");
    mnuExportRawData = item(mnuPopup, "&Export raw data", "mnuExportRawData");


    FActivation = new TActivationWatch(this);
    FLoads = new TReportLoadRun(this);
    tmrFollow = FLoads->FollowTimer();
    FModel = new TReportModel(this);
    FSelection = new QItemSelectionModel(FModel, this);
    grdReport = new TStringGrid(this);
    grdReport->setObjectName("grdReport");
    grdReport->setFont(ReportTableFont(windowFont));
    grdReport->SetModel(FModel);
    grdReport->SetSelectionModel(FSelection);
    ApplyColumnDefinitions();

    // Panel 0 keeps its width whatever the file name; panel 1 takes the rest.
    sbStatus = new TPanelStatusBar(this, "sbStatus", {{350, Qt::ElideMiddle}, {0, Qt::ElideRight}});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(mnuMain);
    layout->addWidget(grdReport, 1);
    layout->addWidget(sbStatus);

    // Errors of a handler end that handler and are shown by the standard
    // error report; the window goes on.
    connect(grdReport, &TStringGrid::MouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                RunHandler([&] { grdReportMouseDown(button, shift, x, y); });
            });
    const auto on = [this](QAction* action, void (TdlgAnalysis::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    on(mnuSetGapTime, &TdlgAnalysis::SetGapTime);
    on(mnuPrint, &TdlgAnalysis::Print);
    on(mnuPrintPreview, &TdlgAnalysis::PrintPreview);
    // The menu key or Shift+F10 opens the pop-up menu of the current row.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto* popupKey = new QShortcut(key, grdReport, nullptr, nullptr, Qt::WidgetShortcut);
        connect(popupKey, &QShortcut::activated, this, [this] { PopupForCurrentRow(); });
    }
    on(mnuExportAllRawData, &TdlgAnalysis::ExportAllRawData);
    on(mnuExportAsCSV, &TdlgAnalysis::ExportAsCSV);
    on(mnuExportRawData, &TdlgAnalysis::ExportRawData);
    on(mnuExit, &TdlgAnalysis::CloseReport);
    on(mnuFollow, &TdlgAnalysis::Follow);
    connect(FLoads, &TReportLoadRun::FollowLook, this, [this] { RunHandler([this] { tmrFollowTimer(); }); });
    connect(FLoads, &TReportLoadRun::Progress, this,
            [this](int percent) { SetPanelText(1, QStringLiteral("Loading %1%").arg(percent)); });
    connect(FLoads, &TReportLoadRun::ActivationDue, this, [this] { FormActivate(); });
    connect(FLoads, &TReportLoadRun::RefreshDue, this, [this] { RefreshReport(); });
    on(mnuHelp, &TdlgAnalysis::Help);
    on(mnuRSSIDistribution, &TdlgAnalysis::RSSIDistribution);
    on(mnuXIntervalDistribution, &TdlgAnalysis::XIntervalDistribution);

    // The standard keys: Ctrl+P prints, F1 shows this window's help topic,
    // Ctrl+Q closes the report and then the program.
    mnuPrint->setShortcut(QKeySequence::Print);
    mnuHelp->setShortcut(QKeySequence::HelpContents);
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, [this] {
        QWidget* owner = parentWidget();
        close();
        if (owner != nullptr)
            QTimer::singleShot(0, owner, [owner] { owner->close(); });
    });

    new TRecordFileDrops(this, [this](const std::string& fileName) {
        RunHandler([&] { OpenRecordFile(fileName); });
    });
    FFeatures = MakeReportFeatures(*this);
}

TdlgAnalysis::~TdlgAnalysis()
{
    // While the window is whole.
    FFeatures.clear();
}

QString TdlgAnalysis::PanelText(int index) const
{
    return sbStatus->PanelText(index);
}

void TdlgAnalysis::SetPanelText(int index, const QString& text)
{
    sbStatus->SetPanelText(index, text);
}

// ------------------------------------------------------------ activation ----

void TdlgAnalysis::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // So that the window can tell where the focus came from when it gets
    // it back.
    FActivation->Start();
    FSensorClicked = false;
    FLoads->ForgetBadLine();
    for (const auto& feature : FFeatures)
        feature->Opening();
    // Showing is an activation of its own, also where the platform is slow
    // to hand over the focus or never does.
    FLoads->Shown();
}

void TdlgAnalysis::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    FActivation->Stop();
    FLoads->Stopped();
}

bool TdlgAnalysis::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        const QPointer<QWidget> from = FActivation->TakeActivatedFrom();
        // The focus handed back by a dialog of this window (the gap
        // settings, a message box, a file dialog), by the help window or by
        // another application is no new activation: the user's sort stays.
        // The print progress window is the exception, as printing has used
        // the table meanwhile. Queued, so that the reload does not run
        // inside the platform's change of the active window.
        if (!FLoads->ShowingDue() && from != nullptr && from == frmPrintProgress)
            FLoads->AfterEvents([this] { FormActivate(); });
    }
    return QDialog::event(event);
}

void TdlgAnalysis::TakeFocusBack()
{
    raise();
    activateWindow();
}

void TdlgAnalysis::FormActivate()
{
    if (FLoads->Defer(TReportLoadRun::TReload::Activate))
        return;
    // Saved once per opening: a second activation would otherwise save this
    // window's own help file and put that back on closing.
    if (!FHelpFileSaved) {
        SavedHelpFile = ApplicationHelpFile();
        FHelpFileSaved = true;
    }
    SetApplicationHelpFile(HelpFileName);
    ReportTimeFormat = BuildReportTimeFormat(LocaleFormatSettings());
    ApplyGapSettings(ReadGapSettings(SettingsFileName));
    RecordFolder = FolderOf(RecordFileName);
    {
        // Showing the stored choice is no choice of the user's.
        const QSignalBlocker quiet(mnuFollow);
        mnuFollow->setChecked(ReadFollowSetting(SettingsFileName));
    }
    // Opening the report on the file being recorded follows it, for this
    // opening only: the stored choice stays as the user made it.
    const auto followsByItself = [](const auto& feature) { return feature->FollowsByItself(); };
    if (std::any_of(FFeatures.begin(), FFeatures.end(), followsByItself) && !mnuFollow->isChecked()) {
        const QSignalBlocker quiet(mnuFollow);
        mnuFollow->setChecked(true);
    }
    RefreshReport();
}

void TdlgAnalysis::OpenRecordFile(const std::string& fileName)
{
    for (const auto& feature : FFeatures)
        feature->Opening();
    RecordFileName = fileName;
    FormActivate();
}

// ---------------------------------------------------------------- report ----

TGridColumnDefinitions TdlgAnalysis::BuildColumnDefinitions() const
{
    return ::BuildColumnDefinitions();
}

void TdlgAnalysis::ApplyColumnDefinitions()
{
    // The model's columns are those of the report with the survey's beside
    // them; their titles follow the settings of the snapshot shown.
    TReportSettings settings;
    settings.Gap = CurrentGapSettings();
    FModel->SetSnapshot(TReportSnapshot(settings), {ReportTimeFormat, LocaleFormatSettings()},
                        FSortColumn, FSortAscending);
}

void TdlgAnalysis::RefreshReport()
{
    if (FLoads->Defer(TReportLoadRun::TReload::Refresh))
        return;
    SetPanelText(0, FromLocal(RecordFileName));
    // The rows of an earlier table must not stand under the new file's name
    // while it loads.
    ApplyColumnDefinitions();
    SetPanelText(1, QStringLiteral("Loading"));
    FLoads->ForgetBadLine();
    const TReportLoadRun::TOutcome outcome = FLoads->Load(RecordFileName, false);
    ShowReport(outcome, 0, true, false);
    // Only a file that loaded is worth offering again.
    if (outcome.End == TReportLoadRun::TOutcome::TEnd::Done && FileReadError(RecordFileName) == 0) {
        for (const auto& feature : FFeatures)
            feature->Loaded();
    }
    FLoads->SetFollowing(Following());
    FLoads->Finished();
}

void TdlgAnalysis::ShowReport(const TReportLoadRun::TOutcome& outcome, int column, bool ascending,
                              bool following)
{
    using TEnd = TReportLoadRun::TOutcome::TEnd;
    if (outcome.End == TEnd::Cancelled) {
        // The window closed during the load: nothing of it is kept.
        ClearSensorSummaries();
        ResetDataSpan();
        SetPanelText(1, QString());
        return;
    }

    // After a bad line the rows of the lines before it are shown: they are
    // right for that part of the file, and the status says where it ended.
    FillReportGrid(column, ascending);
    if (outcome.End == TEnd::BadLine) {
        const QString span = RecordLinesRead() > 0
                                 ? FromLocal(ReportSpanText(ReportTimeFormat))
                                 : QStringLiteral("No records read");
        SetPanelText(1, QStringLiteral("%1 (load stopped at line %2)").arg(span).arg(outcome.BadLine));
        const QString report = QStringLiteral("Line %1 of %2: %3")
                                   .arg(outcome.BadLine)
                                   .arg(FromLocal(NameOf(RecordFileName)))
                                   .arg(FromLocal(outcome.Message));
        // A followed file that keeps its bad line is not reported every second.
        if (FLoads->StoppedAt(ToLocal(report), following))
            ShowErrorReport(report);
        return;
    }
    FLoads->ForgetBadLine();
    // An empty table either way; the user is told why.
    if (RecordLinesRead() == 0) {
        if (const std::string problem = NoRecordsReadProblem(RecordFileName); !problem.empty())
            SetPanelText(1, FromLocal(problem));
    }
}

std::vector<const TSensorSummaryRecord*> TdlgAnalysis::ReportRows() const
{
    const TReportSnapshot& snapshot = FModel->Snapshot();
    std::vector<const TSensorSummaryRecord*> rows;
    rows.reserve(snapshot.HeardRows());
    for (const std::uint32_t row : FModel->Order(true)) {
        if (const TSensorSummaryRecord* summary = snapshot.Summary(row))
            rows.push_back(summary);
    }
    return rows;
}

void TdlgAnalysis::FillReportGrid(int column, bool ascending)
{
    FSortColumn = column;
    FSortAscending = ascending;
    // The highlighted sensor, reached by a click or with the keys.
    const int current = grdReport->Row();
    std::int32_t highlighted = current > 0 ? FModel->SensorAt(current - 1) : 0;
    bool hasHighlight = current > 0;
    if (!hasHighlight && FSensorClicked) {
        highlighted = SelectedSensorID;
        hasHighlight = true;
    }
    FModel->SetSnapshot(TReportSnapshot::OfLoadedReport(ReportSettings()),
                        {ReportTimeFormat, LocaleFormatSettings()}, column, ascending);
    grdReport->SetSortMark(TReportModel::Sortable(column) ? column : -1, ascending);

    for (const auto& feature : FFeatures)
        feature->MarkRows(*FModel);
    // The highlight follows the selected sensor to its new place.
    const int selectedRow = hasHighlight ? FModel->RowOfSensor(highlighted) : -1;
    grdReport->SetRow(selectedRow >= 0 ? selectedRow + 1 : -1);
    SetPanelText(1, FromLocal(ReportSpanText(ReportTimeFormat)));
    for (const auto& feature : FFeatures)
        feature->Filled();
}

TReportSettings TdlgAnalysis::ReportSettings()
{
    TReportSettings settings;
    settings.Gap = CurrentGapSettings();
    for (const auto& feature : FFeatures)
        feature->AddSettings(settings);
    return settings;
}

void TdlgAnalysis::AddAboveTable(QWidget* widget)
{
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->insertWidget(0, widget);
}

void TdlgAnalysis::SelectSensor(std::int32_t sensorID)
{
    const int row = FModel->RowOfSensor(sensorID);
    if (row < 0)
        return;
    grdReport->SetRow(row + 1);
    SelectedSensorID = sensorID;
    FSensorClicked = true;
}

bool TdlgAnalysis::RunLoad(const std::function<bool(const TLoadProgress&)>& load)
{
    const QString panel = PanelText(1);
    const bool finished = FLoads->Run(load);
    // Closed meanwhile, which cancels the load.
    if (!isVisible())
        return false;
    SetPanelText(1, panel);
    FLoads->Finished();
    return finished;
}

void TdlgAnalysis::grdReportMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers /*shift*/,
                                      int x, int y)
{
    int col = -1;
    int row = -1;
    grdReport->MouseToCell(x, y, col, row);
    if (row < 0)
        return;
    if (row == 0) {
        if (TReportModel::Sortable(col))
            FillReportGrid(col, button == Qt::RightButton);
        return;
    }
    if (row > FModel->rowCount())
        return;
    SelectedSensorID = FModel->SensorAt(row - 1);
    FSensorClicked = true;
    if (button == Qt::RightButton)
        mnuPopup->popup(grdReport->viewport()->mapToGlobal(QPoint(x, y)));
}

void TdlgAnalysis::PopupForCurrentRow()
{
    const int row = grdReport->Row();
    if (row < 1 || row > FModel->rowCount())
        return;
    SelectedSensorID = FModel->SensorAt(row - 1);
    FSensorClicked = true;
    mnuPopup->popup(grdReport->viewport()->mapToGlobal(grdReport->CellRect(0, row).center()));
}

// ------------------------------------------------------------ commands ----

void TdlgAnalysis::SetGapTime()
{
    // The settings chosen are in force and stored: the report is made anew.
    if (EnsureGaps(this).Edit(SettingsFileName, HelpContextID))
        RefreshReport();
}

void TdlgAnalysis::RunCommand(TReportCommand command)
{
    for (const auto& feature : FFeatures) {
        if (feature->Run(command))
            return;
    }
}

int TdlgAnalysis::ColumnWidth(int column) const
{
    return grdReport->ColWidth(column);
}

void TdlgAnalysis::ShowColumnsWhole(int lastColumn)
{
    WidenToShowColumns(*this, *grdReport, lastColumn);
}

// ------------------------------------------------------------- following ----

void TdlgAnalysis::RefillInView()
{
    if (FLoads->Idle() && !FLoads->AtBadLine())
        KeepingRowsInView([this] { FillReportGrid(FSortColumn, FSortAscending); });
}

void TdlgAnalysis::KeepingRowsInView(const std::function<void()>& fill)
{
    const int top = grdReport->TopRow();
    const int left = grdReport->LeftCol();
    fill();
    grdReport->SetTopRow(top);
    grdReport->SetLeftCol(left);
}

void TdlgAnalysis::Follow()
{
    WriteFollowSetting(SettingsFileName, mnuFollow->isChecked());
    FLoads->SetFollowing(Following());
    // Look at once, and show the quiet sensors by the clock or by the file.
    if (Following())
        tmrFollowTimer();
    else if (FLoads->Idle() && !FLoads->AtBadLine() && grdReport->RowCount() > 1)
        FillReportGrid(FSortColumn, FSortAscending);
}

bool TdlgAnalysis::Following() const
{
    return mnuFollow->isChecked() && isVisible();
}

bool TdlgAnalysis::BusyElsewhere() const
{
    // A dialog of this window, its pop-up menu or printing may be using the
    // summaries or the selected sensor; the table must not change under them.
    const QWidget* modal = QApplication::activeModalWidget();
    return FLoads->Busy() || (modal != nullptr && modal != this) || mnuPopup->isVisible()
           || (frmPrintProgress != nullptr && frmPrintProgress->isVisible());
}

void TdlgAnalysis::tmrFollowTimer()
{
    if (!Following() || BusyElsewhere())
        return;
    const auto outOfDate = [](const auto& feature) { return feature->RowsOutOfDate(); };
    if (FLoads->FileChanged(RecordFileName)) {
        for (const auto& feature : FFeatures)
            feature->FileChanged();
        KeepingRowsInView([this] {
            ShowReport(FLoads->Load(RecordFileName, true), FSortColumn, FSortAscending, true);
        });
    } else if (!FLoads->AtBadLine() && std::any_of(FFeatures.begin(), FFeatures.end(), outOfDate)) {
        // Nothing new in the file, but a sensor has gone quiet by the clock.
        KeepingRowsInView([this] { FillReportGrid(FSortColumn, FSortAscending); });
    } else {
        return;
    }
    FLoads->Finished();
}

void TdlgAnalysis::CloseReport()
{
    close();
}

void TdlgAnalysis::Help()
{
    ShowHelpTopic(HelpContextID);
}

void TdlgAnalysis::FormClose()
{
    if (FHelpFileSaved)
        SetApplicationHelpFile(SavedHelpFile);
    FHelpFileSaved = false;
    ClearSensorSummaries();
    for (const auto& feature : FFeatures)
        feature->Closing();
}

void TdlgAnalysis::done(int result)
{
    // A load in progress ends at its next progress step.
    FLoads->Stopped();
    FormClose();
    QDialog::done(result);
}

void TdlgAnalysis::keyPressEvent(QKeyEvent* event)
{
    // The report has no Cancel button: Esc does not throw away a sorted
    // table. The window closes from its menu or its title bar.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
