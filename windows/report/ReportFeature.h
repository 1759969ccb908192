#pragma once

// How a feature of the report window plugs in. The window (the host) gives
// a feature its menus, its record and settings files, its status bar, the
// table's model and the selection every view shares; the feature tells the
// window nothing but answers a few moments of the window's life and runs
// the commands of the window's menus that are its own. The window knows
// its features by this interface alone. Each feature lives in a file of
// its own, owns its state and includes this header rather than the
// window's; ReportFeatures.cpp holds the list.

#include "analysis/ReportSnapshot.h"
#include "analysis/SensorSummaries.h"
#include "records/RecordingState.h"
#include "support/DateTimeUtils.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QItemSelectionModel;
class QMenu;
class QWidget;
class TReportModel;
struct TSaveDialog;

// The commands of the window's own menus that a feature carries out: the
// window's handlers hand them over, and the feature whose command it is
// runs it.
enum class TReportCommand {
    ExportTable,       // "Export Table as CSV"
    ExportSensor,      // "Export raw data" of the selected sensor
    ExportAllSensors,  // "Export all raw data"
    Print,             // "Print"
    PrintPreview,      // "Print Preview"
    RSSIDistribution,  // "RSSI distribution" of the selected sensor
    IntervalDistribution, // "Tx interval distribution" of the selected sensor
};

// The test in progress, as the main window hands it to the report window:
// what it is doing, and how to stop it. Empty without a test.
struct TReportTest {
    std::function<TRecordingState()> State;
    std::function<void()> Stop;
};

class TReportHost {
public:
    // The report window: the parent of a feature's dialogs and windows.
    virtual QWidget* Window() = 0;
    // Its File and View menus, and "Exit", above which File's commands go.
    virtual QMenu* FileMenu() = 0;
    virtual QMenu* ViewMenu() = 0;
    virtual QAction* ExitItem() = 0;
    // The window's save dialog, which remembers the folder last chosen.
    virtual TSaveDialog& SaveDialog() = 0;
    // Puts a line (a label, say) at the top of the window, above the table
    // and above the lines put there before.
    virtual void AddAboveTable(QWidget* widget) = 0;

    virtual const std::string& RecordFile() const = 0;
    virtual const std::string& SettingsFile() const = 0;
    // Record times as the report shows them.
    virtual const std::string& TimeFormat() const = 0;
    // The folder exports go to: the record file's, or, when nothing can be
    // written there, one the user chooses (empty when cancelled).
    virtual std::string ExportFolder() = 0;
    // The test in progress, when the main window has handed one over.
    virtual const TReportTest& Test() const = 0;
    // The second panel of the status bar: what the window is doing.
    virtual QString Status() const = 0;
    virtual void SetStatus(const QString& text) = 0;

    // The table as shown, and the selection its views share.
    virtual const TReportModel& Model() const = 0;
    virtual QItemSelectionModel* Selection() const = 0;
    // The summaries of the report table's rows in the order shown; valid
    // until the next load.
    virtual std::vector<const TSensorSummaryRecord*> ReportRows() const = 0;
    // Makes sensorID the selected sensor, its row current in the table.
    virtual void SelectSensor(std::int32_t sensorID) = 0;
    // The sensor whose row was last clicked or chosen; 0 until then.
    virtual std::int32_t SelectedSensor() const = 0;
    // The width of a column of the table as shown.
    virtual int ColumnWidth(int column) const = 0;
    // Widens the window so that the table shows its columns up to
    // lastColumn whole, as far as the screen allows; never narrows it.
    virtual void ShowColumnsWhole(int lastColumn) = 0;
    // The time of day the window goes by.
    virtual TDateTime TimeNow() const = 0;
    // Shows the report of another record file (a full path).
    virtual void OpenRecordFile(const std::string& fileName) = 0;
    // The focus back to the window from a window of a feature, which
    // reloads the report as an activation does.
    virtual void TakeFocusBack() = 0;
    // The table filled again from the summaries loaded, in the same order
    // (after the settings of its verdicts changed).
    virtual void Refill() = 0;
    // The same, keeping the rows in view, unless a load runs or the last
    // one stopped at a bad line (the look of quiet rows has changed).
    virtual void RefillInView() = 0;
    // The table follows a record file that is still being written.
    virtual bool Following() const = 0;
    // Runs load as the window's own loads run: progress shown, the
    // acquisition going on, a reload asked for meanwhile waiting until it
    // ends, closing the window cancelling it. load gets the progress to
    // report to and returns false when cancelled; so does RunLoad.
    virtual bool RunLoad(const std::function<bool(const TLoadProgress&)>& load) = 0;

protected:
    ~TReportHost() = default;
};

class TReportFeature {
public:
    virtual ~TReportFeature() = default;
    // Runs command when it is this feature's; false when it is not.
    virtual bool Run(TReportCommand /*command*/) { return false; }
    // What the feature adds to the settings of the report's snapshot.
    virtual void AddSettings(TReportSettings& /*settings*/) {}
    // Another record file, or another showing of the window.
    virtual void Opening() {}
    // The file shown is one a test is recording: the report follows it,
    // for this opening, whatever the stored choice.
    virtual bool FollowsByItself() const { return false; }
    // A fill's rows, before they are shown: the feature may mark some.
    virtual void MarkRows(TReportModel& /*model*/) {}
    // The table has been filled (a load, another order, other settings).
    virtual void Filled() {}
    // The record file has been read whole without a fault.
    virtual void Loaded() {}
    // The followed record file has changed since the last load.
    virtual void FileChanged() {}
    // Nothing is new in the followed file, but the rows as shown are out
    // of date (a sensor has gone quiet by the clock, say).
    virtual bool RowsOutOfDate() const { return false; }
    // The window closes.
    virtual void Closing() {}
};

using TReportFeatures = std::vector<std::unique_ptr<TReportFeature>>;
// Every feature of the report window, made for host.
TReportFeatures MakeReportFeatures(TReportHost& host);
