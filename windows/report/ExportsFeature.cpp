// The report window's exports: the table as CSV and the raw data of one
// sensor or of every sensor of the table.

#include "windows/report/ExportsFeature.h"

#include "analysis/ReportTable.h"
#include "outputs/Exports.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"
#include "support/ui/Application.h"
#include "support/ui/KestrixDialogs.h"
#include "support/ui/LocalText.h"
#include "support/ui/WaitCursor.h"

#include <QApplication>

#include <cerrno>

namespace {

// The save dialogs of the exports.
const std::string CsvExtension = "csv";
const std::string CsvFilter = "CSV files|*.csv";
const std::string TableDialogTitle = "Select Target Analysis CSV Filename";
const std::string RawDialogTitle = "Select Target CSV Filename";

} // namespace


bool TReportExports::Run(TReportCommand command)
{
    switch (command) {
    case TReportCommand::ExportTable:
        ExportTable(FHost.SaveDialog());
        return true;
    case TReportCommand::ExportSensor:
        ExportSensor(FHost.SaveDialog(), FHost.SelectedSensor());
        return true;
    case TReportCommand::ExportAllSensors:
        ExportAllSensors();
        return true;
    default:
        return false;
    }
}

void TReportExports::ExportTable(TSaveDialog& save)
{
    const std::string folder = FHost.ExportFolder();
    if (folder.empty())
        return;
    std::string fileName = NameAfterRecordFile(FHost.RecordFile(), ".csv");
    if (!ExecuteSaveDialog(save, CsvExtension, folder, fileName, {ofOverwritePrompt},
                           TableDialogTitle, CsvFilter))
        return;
    RefuseRecordFileTarget(fileName, FHost.RecordFile());
    // The rows of the loaded summaries in the grid's order, not the grid's
    // cells: a reload may have emptied those meanwhile.
    if (!SaveLinesToFile(fileName, ReportTableLines(BuildColumnDefinitions(), FHost.ReportRows()))) {
        const int failure = errno;
        RaiseFileError("Cannot write", fileName, failure);
    }
    FHost.SetStatus(QStringLiteral("Finished ") + FromLocal(fileName));
}

void TReportExports::ExportSensor(TSaveDialog& save, std::int32_t sensorID)
{
    FHost.SetStatus(QStringLiteral("Enter export CSV filename"));
    const std::string folder = FHost.ExportFolder();
    if (folder.empty())
        return;
    std::string fileName = SensorExportFileName(sensorID);
    if (!ExecuteSaveDialog(save, CsvExtension, folder, fileName, {ofOverwritePrompt},
                           RawDialogTitle, CsvFilter))
        return;
    WriteRawExports({{fileName, sensorID}});
}

void TReportExports::ExportAllSensors()
{
    const std::string folder = FHost.ExportFolder();
    if (folder.empty())
        return;
    const std::vector<std::string> stale = StaleSensorExports(folder, FHost.RecordFile());
    QString text = QStringLiteral("This will create a series of files of the form;\r\n")
                   + FromLocal(SensorExportMask) + QStringLiteral("\r\nin the \"")
                   + FromLocal(folder) + QStringLiteral("\" subfolder - Continue?");
    if (!stale.empty())
        text += QStringLiteral("\r\n") + FromLocal(StaleExportsLine(stale.size()));
    if (!ConfirmYesNo(FHost.Window(), text))
        return;
    // The IDs are taken now: the export must not depend on the summaries,
    // which a reload replaces.
    std::vector<std::int32_t> ids;
    for (const TSensorSummaryRecord* row : FHost.ReportRows())
        ids.push_back(row->SensorID);
    const std::vector<TRawExportTarget> targets = SensorExportTargets(folder, ids);
    if (!ids.empty())
        WriteRawExports(targets);
    // Only once the new files are in: a failed export leaves the old ones.
    DeleteStaleSensorExports(stale, targets);
    if (!ids.empty())
        FHost.SetStatus(QStringLiteral("Export Finished"));
}

void TReportExports::WriteRawExports(const std::vector<TRawExportTarget>& targets)
{
    const TWaitCursor busy;

    TRawExportEvents events;
    // The record file's folder, as before, even where the user chose another.
    const std::string folder = FolderOf(FHost.RecordFile());
    events.OnStart = [this, folder](const std::vector<TRawExportTarget>& files) {
        // Every file of "Export all raw data" is written in the same pass.
        const std::string writing = files.size() == 1
                                        ? files.front().FileName
                                        : JoinPath(folder, SensorExportMask);
        FHost.SetStatus(QStringLiteral("Writing ") + FromLocal(writing));
    };
    events.OnFinished = [this](const TRawExportTarget& target) {
        FHost.SetStatus(QStringLiteral("Finished ") + FromLocal(target.FileName));
    };
    ::ExportRawData(FHost.RecordFile(), targets, FHost.TimeFormat(), LocaleFormatSettings(), events);
}

