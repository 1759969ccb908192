#pragma once

// The coverage report window: the summaries of one record file as a table
// with one row per sensor, sorted by a click on a column title, with the
// gap settings, the exports, the charts and printing reached from its menus.
// The main window fills in the public fields and shows it modally.

#include "analysis/ReportTable.h"
#include "records/LiveLog.h"
#include "support/ui/KestrixDialogs.h"
#include "support/ui/PanelStatusBar.h"
#include "windows/report/ExportFolder.h"
#include "windows/report/ReportFeature.h"
#include "windows/report/ReportLoadRun.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QItemSelectionModel;
class QMenu;
class QMenuBar;
class QTimer;
class TActivationWatch;
class TReportModel;
class TStringGrid;

// ----------------------------------------------------- report state ----
// Shared with the exports, the charts and the printed report.

// The sensor whose row was last clicked; 0 until then. Kept across fills
// and across openings of the window.
extern int SelectedSensorID;
// Date-time format of record times in the report, the exports and the
// print, e.g. "hh:mm:ss dd/mmm/yy"; built when the window is activated.
extern std::string ReportTimeFormat;
// The folder of the record file, ending with '/'; target of the exports.
extern std::string RecordFolder;
// The application's help file while the window has its own in force.
extern std::string SavedHelpFile;

class TdlgAnalysis : public QDialog, public TReportHost {
    Q_OBJECT

public:
    explicit TdlgAnalysis(QWidget* parent = nullptr);
    ~TdlgAnalysis() override;

    // Handed over by the main window before it shows the window.
    std::string RecordFileName;
    std::string HelpFileName;
    int HelpContextID = 0;
    std::string SettingsFileName;

    // Controls.
    QMenuBar* mnuMain;
    QMenu* mnuFile;
    QAction* mnuSetGapTime;
    QAction* mnuExportAllRawData;
    QAction* mnuExportAsCSV;
    QAction* mnuPrint;
    QAction* mnuPrintPreview;
    QAction* mnuExit;
    QMenu* mnuView;
    QAction* mnuFollow;
    QAction* mnuHelp;
    QMenu* mnuPopup;
    QAction* mnuRSSIDistribution;
    QAction* mnuXIntervalDistribution;
    QAction* mnuExportRawData;
    TStringGrid* grdReport;
    TPanelStatusBar* sbStatus;
    TSaveDialog dlgSave;
    // Looks at a followed record file every FollowIntervalMs.
    QTimer* tmrFollow;
    // The time of day the window goes by: when sensors go quiet while a
    // file is followed, and the time stamp of a print. Tests set their own.
    void SetClock(TClock clock) { FLoads->Clock = std::move(clock); }

    // Status panel 0 holds the record file name, panel 1 the data span and
    // what the window is doing. Setting a text paints it at once, so that
    // it is seen also while a long operation keeps the event loop waiting.
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);

    // Reads the settings and the record file afresh and shows its table
    // sorted by Id. Runs when the window is shown and when it takes the
    // focus back from the print progress window; never when it gets the
    // focus back from a dialog of its own or from another application.
    void FormActivate();
    // Column titles (with the current gap threshold), reload of the record
    // file, table sorted by Id ascending. While a load runs, a second
    // request waits until the first one has finished.
    void RefreshReport();
    // Sets the grid's column widths and titles (the current gap threshold's),
    // over no rows yet.
    void ApplyColumnDefinitions();
    TGridColumnDefinitions BuildColumnDefinitions() const;
    // Takes a snapshot of the loaded report (the rows of the sensors with
    // transmissions and of the expected sensors never heard, with their
    // verdicts) and shows it sorted by column (one without a sort key
    // leaves the order of first appearance), with the data span. The
    // highlight stays on the sensor it was on; the rows of sensors that
    // have gone quiet are muted.
    void FillReportGrid(int column, bool ascending);
    // The table the grid, the timeline and the features read, and the
    // selection they share.
    const TReportModel& Model() const override { return *FModel; }
    QItemSelectionModel* Selection() const override { return FSelection; }
    // The settings of a report of this window: the gap settings, and what
    // the features add (the survey's expected sensors and thresholds).
    TReportSettings ReportSettings();
    // The loaded summaries that have a row in the report table, in the
    // order the grid shows them now (its sort column and direction).
    // Exports and printing take their rows from here. The pointers are
    // valid until the next load: a caller that lets events run meanwhile
    // copies what it needs first.
    std::vector<const TSensorSummaryRecord*> ReportRows() const override;
    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FSortAscending; }
    // A title sorts (right button ascending, left and middle descending);
    // a row selects its sensor, and the right button opens mnuPopup.
    void grdReportMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // The menu key or Shift+F10: selects the sensor of the current row and
    // opens mnuPopup beside it.
    void PopupForCurrentRow();
    // "File", "Settings": the gap threshold and the repeated signals.
    void SetGapTime();
    // The commands its features carry out (ReportFeatures.cpp).
    // Popup "RSSI distribution" and "Tx interval distribution": the chart
    // window for the selected sensor's signal strengths or intervals.
    void RSSIDistribution() { RunCommand(TReportCommand::RSSIDistribution); }
    void XIntervalDistribution() { RunCommand(TReportCommand::IntervalDistribution); }
    // "Export Table as CSV", "Export raw data" of SelectedSensorID and
    // "Export all raw data", to ExportFolder, never onto the record file.
    void ExportAsCSV() { RunCommand(TReportCommand::ExportTable); }
    void ExportRawData() { RunCommand(TReportCommand::ExportSensor); }
    void ExportAllRawData() { RunCommand(TReportCommand::ExportAllSensors); }
    // "File", "Print" and "File", "Print Preview".
    void Print() { RunCommand(TReportCommand::Print); }
    void PrintPreview() { RunCommand(TReportCommand::PrintPreview); }
    // "View", "Follow": whether the table follows a record file that is
    // still being written; remembered in the settings file.
    void Follow();
    // While following: when the record file has changed since the last
    // load, reads what is new (or the whole file when it was replaced) and
    // shows the table again in the same order, with the same sensor
    // selected and the same rows in view. Waits while a dialog of this
    // window, its pop-up menu, printing or a load has the window busy.
    void tmrFollowTimer();
    // "File", "Exit": closes the report window only; the main window and
    // the program go on.
    void CloseReport();
    // Topic HelpContextID of HelpFileName, the help file in force while the
    // window is open.
    void Help();
    // Puts back the application's help file and forgets the summaries.
    void FormClose();

    // Shows the report of another record file (a full path) in the open
    // window: a file dropped onto it or chosen among the recent files.
    void OpenRecordFile(const std::string& fileName) override;

    // For the print progress window, which takes the focus while the
    // report stays open: once it has been closed, this gives the focus back
    // to the report window, which then reloads (FormActivate).
    void TakeFocusBack() override;

    // Handed over once by the main window: what the test in progress is
    // doing, and how to stop it. Without them the window knows of no test.
    void SetTest(std::function<TRecordingState()> state, std::function<void()> stop)
    {
        FTest = {std::move(state), std::move(stop)};
    }

    // The feature of type TFeature, for those who know it by its header;
    // nullptr when there is none.
    template <typename TFeature>
    TFeature* Feature() const
    {
        for (const auto& feature : FFeatures) {
            if (auto* found = dynamic_cast<TFeature*>(feature.get()))
                return found;
        }
        return nullptr;
    }

    // The window as its features see it (ReportFeature.h).
    QWidget* Window() override { return this; }
    QMenu* FileMenu() override { return mnuFile; }
    QMenu* ViewMenu() override { return mnuView; }
    QAction* ExitItem() override { return mnuExit; }
    TSaveDialog& SaveDialog() override { return dlgSave; }
    void AddAboveTable(QWidget* widget) override;
    const std::string& RecordFile() const override { return RecordFileName; }
    const std::string& SettingsFile() const override { return SettingsFileName; }
    const std::string& TimeFormat() const override { return ReportTimeFormat; }
    std::string ExportFolder() override { return FExportFolder.For(this, RecordFileName); }
    const TReportTest& Test() const override { return FTest; }
    QString Status() const override { return PanelText(1); }
    void SetStatus(const QString& text) override { SetPanelText(1, text); }
    void SelectSensor(std::int32_t sensorID) override;
    std::int32_t SelectedSensor() const override { return SelectedSensorID; }
    int ColumnWidth(int column) const override;
    void ShowColumnsWhole(int lastColumn) override;
    TDateTime TimeNow() const override { return FLoads->Clock(); }
    void Refill() override { FillReportGrid(FSortColumn, FSortAscending); }
    void RefillInView() override;
    bool Following() const override;
    bool RunLoad(const std::function<bool(const TLoadProgress&)>& load) override;

public slots:
    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Shows the outcome of a load: the table in the given order, the span
    // and what stopped the load. A repeated report of the same bad line is
    // shown once only while following.
    void ShowReport(const TReportLoadRun::TOutcome& outcome, int column, bool ascending,
                    bool following);
    // A dialog of this window, its pop-up menu or printing may be using
    // the summaries or the selected sensor: the table must not change.
    bool BusyElsewhere() const;
    // fill, with the same rows in view afterwards.
    void KeepingRowsInView(const std::function<void()>& fill);
    // Hands command to the feature whose it is.
    void RunCommand(TReportCommand command);

    TReportModel* FModel = nullptr;
    QItemSelectionModel* FSelection = nullptr;
    TReportLoadRun* FLoads = nullptr;
    // Where the focus came from, while the window is shown.
    TActivationWatch* FActivation = nullptr;
    bool FHelpFileSaved = false;
    bool FSensorClicked = false;
    // The grid's order: set by every fill, Id ascending after a reload,
    // kept while following.
    int FSortColumn = 0;
    bool FSortAscending = true;
    TExportFolder FExportFolder;
    TReportTest FTest;
    // The features plugged in (ReportFeatures.cpp).
    TReportFeatures FFeatures;
};

extern TdlgAnalysis* dlgAnalysis;
