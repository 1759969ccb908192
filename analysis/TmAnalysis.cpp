#include "analysis/TmAnalysis.h"

#include "analysis/SensorSummaries.h"
#include "analysis/GapSettings.h"
#include "analysis/RecentFiles.h"
#include "analysis/TmGaps.h"
#include "support/Errors.h"
#include "outputs/PrnProg.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ui/Application.h"
#include "support/ui/HelpViewer.h"
#include "support/ui/ElidedText.h"
#include "support/ui/LocalText.h"
#include "support/ui/RecordFileDrops.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/StringGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

int SelectedSensorID = 0;
std::string ReportTimeFormat;
std::string RecordFolder;
std::string SavedHelpFile;

TdlgAnalysis* dlgAnalysis = nullptr;

namespace {

// How often a long load shows its progress and lets the event loop run.
constexpr qint64 ProgressIntervalMs = 100;
// Room a column title needs beside its text: the grid's text insets.
constexpr int TitleMargin = 6;
// The window's font: a face of the metrics the column widths were made
// for, at the main window's size; smaller only when a machine has none of
// these faces and the column titles would not fit their widths otherwise.
const QStringList WindowFontFamilies = {QStringLiteral("Liberation Sans"),
                                        QStringLiteral("Arial"), QStringLiteral("Helvetica")};
constexpr int WindowFontPixels = 11;
constexpr int SmallestFontPixels = 8;
// The largest gap threshold the settings dialog accepts gives the widest
// gaps column title.
constexpr std::int32_t WidestGapSeconds = 30000;

// The save dialogs of the exports.
const std::string CsvExtension = "csv";
const std::string CsvFilter = "CSV files|*.csv";
const std::string TableDialogTitle = "Select Target Analysis CSV Filename";
const std::string RawDialogTitle = "Select Target CSV Filename";

const QString NotFoundText = QStringLiteral("The record file was not found");
const QString UnreadableText = QStringLiteral("The record file could not be read");

// A font of the window's family, as large as WindowFontPixels allows with
// every possible column title fitting its column.
QFont FittingGridFont(QFont font)
{
    const TGridColumnDefinitions widest = ::BuildColumnDefinitions(WidestGapSeconds);
    for (int pixels = WindowFontPixels; pixels > SmallestFontPixels; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const bool fits = std::all_of(widest.begin(), widest.end(), [&](const auto& column) {
            return metrics.horizontalAdvance(FromLocal(column.Title)) + TitleMargin <= column.Width;
        });
        if (fits)
            return font;
    }
    font.setPixelSize(SmallestFontPixels);
    return font;
}

} // namespace

TdlgAnalysis::TdlgAnalysis(QWidget* parent)
    : QDialog(parent),
      dlgSave(this)
{
    setObjectName("dlgAnalysis");
    setWindowTitle("Coverage reports");
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont windowFont = font();
    windowFont.setFamilies(WindowFontFamilies + windowFont.families());
    windowFont.setPixelSize(WindowFontPixels);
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
    // A top-level item that acts when clicked, not a menu of its own.
    mnuHelp = item(mnuMain, "&Help", "mnuHelp");

    mnuPopup = new QMenu(this);
    mnuPopup->setObjectName("mnuPopup");
    mnuRSSIDistribution = item(mnuPopup, "&RSSI distribution", "mnuRSSIDistribution");
    mnuXIntervalDistribution = item(mnuPopup, "&Tx interval distribution", "mnuXIntervalDistribution");
    mnuExportRawData = item(mnuPopup, "&Export raw data", "mnuExportRawData");


    grdReport = new TStringGrid(this);
    grdReport->setObjectName("grdReport");
    grdReport->setFont(FittingGridFont(windowFont));
    grdReport->SetRowCount(1);
    ApplyColumnDefinitions();

    sbStatus = new QStatusBar(this);
    sbStatus->setObjectName("sbStatus");
    for (int index = 0; index < 2; ++index) {
        FPanels[index] = new QLabel(sbStatus);
        FPanels[index]->setObjectName(QStringLiteral("sbStatusPanel%1").arg(index));
        FPanels[index]->setTextFormat(Qt::PlainText);
        FPanels[index]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        FPanels[index]->setIndent(3);
    }
    // Panel 0 keeps its width whatever the file name; panel 1 takes the rest.
    FPanels[0]->setFixedWidth(350);
    sbStatus->addWidget(FPanels[0]);
    sbStatus->addWidget(FPanels[1], 1);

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
    connect(mnuSetGapTime, &QAction::triggered, this, [this] { RunHandler([this] { SetGapTime(); }); });
    connect(mnuPrint, &QAction::triggered, this, [this] { RunHandler([this] { Print(); }); });
    connect(mnuPrintPreview, &QAction::triggered, this,
            [this] { RunHandler([this] { PrintPreview(); }); });
    // The menu key or Shift+F10 opens the pop-up menu of the current row.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto* popupKey = new QShortcut(key, grdReport, nullptr, nullptr, Qt::WidgetShortcut);
        connect(popupKey, &QShortcut::activated, this, [this] { PopupForCurrentRow(); });
    }
    connect(mnuExportAllRawData, &QAction::triggered, this,
            [this] { RunHandler([this] { ExportAllRawData(); }); });
    connect(mnuExportAsCSV, &QAction::triggered, this,
            [this] { RunHandler([this] { ExportAsCSV(); }); });
    connect(mnuExportRawData, &QAction::triggered, this,
            [this] { RunHandler([this] { ExportRawData(); }); });
    connect(mnuExit, &QAction::triggered, this, [this] { RunHandler([this] { ExitProgram(); }); });
    connect(mnuHelp, &QAction::triggered, this, [this] { RunHandler([this] { Help(); }); });
    connect(mnuRSSIDistribution, &QAction::triggered, this,
            [this] { RunHandler([this] { RSSIDistribution(); }); });
    connect(mnuXIntervalDistribution, &QAction::triggered, this,
            [this] { RunHandler([this] { XIntervalDistribution(); }); });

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

    // The last record files opened stand above "Exit", set apart by lines.
    mnuFile->setToolTipsVisible(true);
    connect(mnuFile, &QMenu::aboutToShow, this, [this] { UpdateRecentFilesMenu(); });
    new TRecordFileDrops(this, [this](const std::string& fileName) {
        RunHandler([&] { OpenRecordFile(fileName); });
    });
}

TdlgAnalysis::~TdlgAnalysis()
{
    qApp->removeEventFilter(this);
    // The progress window is lent to this window while printing only.
    if (frmPrintProgress != nullptr && frmPrintProgress->parent() == this)
        frmPrintProgress->setParent(nullptr, frmPrintProgress->windowFlags());
}

QString TdlgAnalysis::PanelText(int index) const
{
    return index >= 0 && index < 2 ? FullText(FPanels[index]) : QString();
}

void TdlgAnalysis::SetPanelText(int index, const QString& text)
{
    if (index < 0 || index >= 2)
        return;
    SetElidedText(FPanels[index], text, index == 0 ? Qt::ElideMiddle : Qt::ElideRight);
    if (FPanels[index]->isVisible())
        FPanels[index]->repaint();
}

// ------------------------------------------------------------ activation ----

void TdlgAnalysis::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Every window activation passes the application first, so that the
    // window can tell where the focus came from when it gets it back.
    qApp->installEventFilter(this);
    FActiveWindow = QApplication::activeWindow();
    FActivatedFrom = nullptr;
    FSensorClicked = false;
    // Showing is an activation of its own, also where the platform is slow
    // to hand over the focus or never does. Queued, so that the window is
    // on the screen while a large file loads.
    FActivateOnShow = true;
    ++FOpening;
    QTimer::singleShot(0, this, [this, opening = FOpening] {
        if (opening != FOpening || !FActivateOnShow || !isVisible())
            return;
        FActivateOnShow = false;
        FormActivate();
    });
}

void TdlgAnalysis::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    qApp->removeEventFilter(this);
    FActivateOnShow = false;
}

bool TdlgAnalysis::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        NoteActiveWindow();
    return QDialog::eventFilter(watched, event);
}

void TdlgAnalysis::NoteActiveWindow()
{
    // Only a change from one window of the program to another counts; the
    // application losing the focus and getting it back changes nothing.
    QWidget* now = QApplication::activeWindow();
    if (now != nullptr && now != FActiveWindow) {
        FActivatedFrom = FActiveWindow;
        FActiveWindow = now;
    }
}

bool TdlgAnalysis::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        NoteActiveWindow();
        const QPointer<QWidget> from = FActivatedFrom;
        FActivatedFrom = nullptr;
        // The focus handed back by a dialog of this window (the gap
        // settings, a message box, a file dialog), by the help window or by
        // another application is no new activation: the user's sort stays.
        // The print progress window is the exception, as printing has used
        // the table meanwhile. Queued, so that the reload does not run
        // inside the platform's change of the active window.
        if (!FActivateOnShow && from != nullptr && from == frmPrintProgress) {
            QTimer::singleShot(0, this, [this, opening = FOpening] {
                if (opening == FOpening && isVisible())
                    FormActivate();
            });
        }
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
    if (FLoading) {
        FActivateAfterLoad = true;
        return;
    }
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
    NoteRecentFile();
    RefreshReport();
}

void TdlgAnalysis::OpenRecordFile(const std::string& fileName)
{
    RecordFileName = fileName;
    FormActivate();
}

void TdlgAnalysis::NoteRecentFile()
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(RecordFileName, error))
        return;
    // The list is a convenience: a settings file that cannot be written
    // costs the entry, not the report.
    try {
        AddRecentFile(SettingsFileName, RecordFileName);
    } catch (const std::exception&) {
    }
}

void TdlgAnalysis::UpdateRecentFilesMenu()
{
    for (QAction* action : FRecentFileActions)
        delete action;
    FRecentFileActions.clear();
    delete FRecentFilesStart;
    FRecentFilesStart = nullptr;
    delete FRecentFilesEnd;
    FRecentFilesEnd = nullptr;
    const std::vector<std::string> files = ReadRecentFiles(SettingsFileName);
    if (files.empty())
        return;
    FRecentFilesEnd = mnuFile->insertSeparator(mnuExit);
    const QFontMetrics metrics(mnuFile->font());
    const int widest = metrics.averageCharWidth() * 60;
    int number = 0;
    for (const std::string& file : files) {
        ++number;
        const QString path = FromLocal(file);
        QString shown = metrics.elidedText(path, Qt::ElideMiddle, widest);
        shown.replace('&', QStringLiteral("&&"));
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(number).arg(shown), mnuFile);
        action->setObjectName(QStringLiteral("mnuRecentFile%1").arg(number));
        action->setToolTip(path);
        action->setStatusTip(path);
        action->setData(path);
        connect(action, &QAction::triggered, this,
                [this, file] { RunHandler([&] { OpenRecordFile(file); }); });
        mnuFile->insertAction(FRecentFilesEnd, action);
        FRecentFileActions.append(action);
    }
    FRecentFilesStart = mnuFile->insertSeparator(FRecentFileActions.first());
}

// ---------------------------------------------------------------- report ----

TGridColumnDefinitions TdlgAnalysis::BuildColumnDefinitions() const
{
    return ::BuildColumnDefinitions();
}

void TdlgAnalysis::ApplyColumnDefinitions()
{
    const TGridColumnDefinitions columns = BuildColumnDefinitions();
    grdReport->SetColCount(static_cast<int>(columns.size()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int col = static_cast<int>(i);
        grdReport->SetColWidth(col, columns[i].Width);
        grdReport->SetCell(col, 0, columns[i].Title);
    }
}

void TdlgAnalysis::RefreshReport()
{
    if (FLoading) {
        FRefreshAfterLoad = true;
        return;
    }
    SetPanelText(0, FromLocal(RecordFileName));
    ApplyColumnDefinitions();
    // The rows of an earlier table must not stand under the new file's name
    // while it loads.
    grdReport->SetRowCount(1);
    ResetDataSpan();

    FLoading = true;
    FCancelLoad = false;
    FActivateAfterLoad = false;
    FRefreshAfterLoad = false;
    FProgressClock.start();
    SetPanelText(1, QStringLiteral("Loading"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TLoadScope {
        TdlgAnalysis& window;
        ~TLoadScope()
        {
            QApplication::restoreOverrideCursor();
            window.FLoading = false;
        }
    };

    std::int64_t badLine = 0;
    std::string badLineMessage;
    {
        TLoadScope scope{*this};
        bool finished = true;
        try {
            finished = LoadRecordFile(RecordFileName,
                                      [this](std::uint64_t done, std::uint64_t total) {
                                          return ShowLoadProgress(done, total);
                                      });
        } catch (const ERecordLineError& error) {
            badLine = error.LineNumber();
            badLineMessage = error.what();
        }
        if (!finished) {
            // The window closed during the load: nothing of it is kept.
            ClearSensorSummaries();
            ResetDataSpan();
            SetPanelText(1, QString());
            return;
        }
    }

    // After a bad line the rows of the lines before it are shown: they are
    // right for that part of the file, and the status says where it ended.
    FillReportGrid(0, true);
    if (badLine > 0) {
        const QString span = RecordLinesRead() > 0
                                 ? FromLocal(ReportSpanText(ReportTimeFormat))
                                 : QStringLiteral("No records read");
        SetPanelText(1, QStringLiteral("%1 (load stopped at line %2)").arg(span).arg(badLine));
        ShowErrorReport(QStringLiteral("Line %1 of %2: %3")
                            .arg(badLine)
                            .arg(FromLocal(NameOf(RecordFileName)))
                            .arg(FromLocal(badLineMessage)));
    } else if (RecordLinesRead() == 0) {
        // An empty table either way; the user is told why.
        const int readError = FileReadError(RecordFileName);
        std::error_code error;
        const std::filesystem::path path(RecordFileName);
        if (readError == ENOENT || readError == ENOTDIR)
            SetPanelText(1, NotFoundText);
        else if (readError != 0)
            SetPanelText(1, QStringLiteral("%1: %2").arg(UnreadableText,
                                                         FromLocal(std::strerror(readError))));
        else if (!std::filesystem::is_regular_file(path, error)
                 || std::filesystem::file_size(path, error) > 0)
            SetPanelText(1, UnreadableText);
    }
    LoadFinished();
}

bool TdlgAnalysis::ShowLoadProgress(std::uint64_t done, std::uint64_t total)
{
    if (FCancelLoad)
        return false;
    if (FProgressClock.elapsed() < ProgressIntervalMs)
        return true;
    FProgressClock.start();
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
    SetPanelText(1, QStringLiteral("Loading %1%").arg(percent));
    // The acquisition timer and the serial port go on and the window
    // repaints; clicks and keys wait, so nothing re-enters the window.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return !FCancelLoad;
}

void TdlgAnalysis::LoadFinished()
{
    // A request that came in during the load runs now, with the load's
    // stack unwound.
    if (FActivateAfterLoad || FRefreshAfterLoad) {
        const bool activate = FActivateAfterLoad;
        FActivateAfterLoad = false;
        FRefreshAfterLoad = false;
        QTimer::singleShot(0, this, [this, activate, opening = FOpening] {
            if (opening != FOpening || !isVisible())
                return;
            if (activate)
                FormActivate();
            else
                RefreshReport();
        });
    }
}

std::vector<const TSensorSummaryRecord*> TdlgAnalysis::ReportRows() const
{
    return SortedReportRows(FSortColumn, FSortAscending);
}

void TdlgAnalysis::FillReportGrid(int column, bool ascending)
{
    FSortColumn = column;
    FSortAscending = ascending;
    grdReport->SetSortMark(column >= 0 && column < SortableReportColumns ? column : -1, ascending);
    const auto rows = ReportRows();
    grdReport->SetRowCount(1 + static_cast<int>(rows.size()));
    int selectedRow = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = 1 + static_cast<int>(i);
        grdReport->SetRowCells(row, ReportRowCells(*rows[i]));
        if (FSensorClicked && rows[i]->SensorID == SelectedSensorID)
            selectedRow = row;
    }
    // The highlight follows the selected sensor to its new place.
    grdReport->SetRow(selectedRow);
    SetPanelText(1, FromLocal(ReportSpanText(ReportTimeFormat)));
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
        if (col >= 0 && col < SortableReportColumns)
            FillReportGrid(col, button == Qt::RightButton);
        return;
    }
    std::int32_t sensorID = 0;
    if (!TryStrToInt(grdReport->Cell(0, row), sensorID))
        return;
    SelectedSensorID = sensorID;
    FSensorClicked = true;
    if (button == Qt::RightButton)
        mnuPopup->popup(grdReport->viewport()->mapToGlobal(QPoint(x, y)));
}

void TdlgAnalysis::PopupForCurrentRow()
{
    const int row = grdReport->Row();
    std::int32_t sensorID = 0;
    if (row < 1 || !TryStrToInt(grdReport->Cell(0, row), sensorID))
        return;
    SelectedSensorID = sensorID;
    FSensorClicked = true;
    mnuPopup->popup(grdReport->viewport()->mapToGlobal(grdReport->CellRect(0, row).center()));
}

// ------------------------------------------------------------ commands ----

void TdlgAnalysis::SetGapTime()
{
    if (frmGaps == nullptr)
        frmGaps = new TfrmGaps(this);
    const TGapSettings stored = ReadGapSettings(SettingsFileName);
    frmGaps->speGapDuration->SetValue(stored.GapSeconds);
    frmGaps->chkIgnoreRepeatedSignals->setChecked(stored.IgnoreRepeats);
    frmGaps->HelpContextID = HelpContextID;
    if (frmGaps->exec() != QDialog::Accepted)
        return;
    // The field is corrected when it loses the focus; an OK that never took
    // the focus from it must not store a number outside the range.
    frmGaps->speGapDuration->CorrectValue();
    TGapSettings chosen;
    chosen.GapSeconds = frmGaps->speGapDuration->Value();
    chosen.IgnoreRepeats = frmGaps->chkIgnoreRepeatedSignals->isChecked();
    ApplyGapSettings(chosen);
    WriteGapSettings(SettingsFileName, chosen);
    RefreshReport();
}

// ------------------------------------------------------------- exports ----

void TdlgAnalysis::ExportAsCSV()
{
    std::string fileName;
    if (!ExecuteSaveDialog(dlgSave, CsvExtension, RecordFolder, fileName, {ofOverwritePrompt},
                           TableDialogTitle, CsvFilter))
        return;
    // The rows of the loaded summaries in the grid's order, not the grid's
    // cells: a reload may have emptied those meanwhile.
    if (!SaveLinesToFile(fileName, ReportTableLines(BuildColumnDefinitions(), ReportRows())))
        throw EInOutError("Cannot write " + fileName, EIO);
}

void TdlgAnalysis::ExportRawData()
{
    SetPanelText(1, QStringLiteral("Enter export CSV filename"));
    ForceDirectories(RecordFolder);
    std::string fileName;
    if (!ExecuteSaveDialog(dlgSave, CsvExtension, RecordFolder, fileName, {ofOverwritePrompt},
                           RawDialogTitle, CsvFilter))
        return;
    ExportSensorRawData(fileName, SelectedSensorID);
}

void TdlgAnalysis::ExportAllRawData()
{
    const QString text = QStringLiteral("This will create a series of files of the form;\r\n")
                         + FromLocal(SensorExportMask) + QStringLiteral("\r\nin the \"")
                         + FromLocal(RecordFolder) + QStringLiteral("\" subfolder - Continue?");
    if (!ConfirmYesNo(this, text))
        return;
    ForceDirectories(RecordFolder);
    DeleteFilesByMask(RecordFolder, std::string(SensorExportMask));
    // The IDs are taken now: the export must not depend on the summaries,
    // which a reload replaces.
    std::vector<std::int32_t> ids;
    for (const TSensorSummaryRecord* row : ReportRows())
        ids.push_back(row->SensorID);
    if (ids.empty())
        return;
    WriteRawExports(SensorExportTargets(RecordFolder, ids));
    SetPanelText(1, QStringLiteral("Export Finished"));
}

void TdlgAnalysis::ExportSensorRawData(const std::string& fileName, std::int32_t sensorID)
{
    WriteRawExports({{fileName, sensorID}});
}

void TdlgAnalysis::WriteRawExports(const std::vector<TRawExportTarget>& targets)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TCursorScope {
        ~TCursorScope() { QApplication::restoreOverrideCursor(); }
    } cursorScope;

    TRawExportEvents events;
    events.OnStart = [this](const std::vector<TRawExportTarget>& files) {
        // Every file of "Export all raw data" is written in the same pass.
        const std::string writing = files.size() == 1
                                        ? files.front().FileName
                                        : JoinPath(RecordFolder, SensorExportMask);
        SetPanelText(1, QStringLiteral("Writing ") + FromLocal(writing));
    };
    events.OnFinished = [this](const TRawExportTarget& target) {
        SetPanelText(1, QStringLiteral("Finished ") + FromLocal(target.FileName));
    };
    ::ExportRawData(RecordFileName, targets, ReportTimeFormat, LocaleFormatSettings(), events);
}

void TdlgAnalysis::ExitProgram()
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
}

void TdlgAnalysis::done(int result)
{
    // A load in progress ends at its next progress step.
    if (FLoading)
        FCancelLoad = true;
    FActivateOnShow = false;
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
