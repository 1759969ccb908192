// telmora-cli export-raw and export-all: the raw-data files of the report
// window's "Export raw data" and "Export all raw data", written by the same
// routines.

#include "tools/cli/CommandOptions.h"
#include "tools/cli/Commands.h"

#include "analysis/ReportTable.h"
#include "analysis/SensorSummaries.h"
#include "outputs/Exports.h"
#include "support/KestrixBasicLibrary.h"

#include <cstdio>

namespace {

void PrintFinished(const TRawExportTarget& target)
{
    std::printf("%s\n", target.FileName.c_str());
}

void WriteFiles(const std::string& recordFile, const std::vector<TRawExportTarget>& targets)
{
    const TFormatSettings settings = LocaleFormatSettings();
    TRawExportEvents events;
    events.OnFinished = PrintFinished;
    ExportRawData(recordFile, targets, BuildReportTimeFormat(settings), settings, events);
    std::fflush(stdout);
}

int RunExportRaw(const std::vector<std::string>& args)
{
    std::string fileName;
    std::string outFile;
    std::int32_t sensorID = 0;
    bool haveSensor = false;
    TCommandOptions parser("export-raw");
    parser.RecordFile(fileName);
    parser.SensorOption(sensorID, haveSensor);
    parser.Text("--out", "a file name", outFile);
    if (!parser.Parse(args))
        return ExitUsage;
    if (!haveSensor)
        return PrintUsage("export-raw: no --sensor given");
    if (outFile.empty())
        return PrintUsage("export-raw: no --out file given");
    if (!CheckRecordFileReadable(fileName))
        return ExitFailure;
    WriteFiles(fileName, {{outFile, sensorID}});
    return ExitOk;
}

int RunExportAll(const std::vector<std::string>& args)
{
    std::string fileName;
    std::string folder;
    TGapSettings gapSettings;
    TCommandOptions parser("export-all");
    parser.RecordFile(fileName);
    parser.GapOptions(gapSettings);
    parser.Text("--dir", "a folder", folder);
    if (!parser.Parse(args))
        return ExitUsage;
    if (folder.empty())
        folder = FolderOf(fileName);
    // The sensors are those of the report, as the window lists them after
    // loading the file.
    if (!LoadReportFile(fileName, gapSettings))
        return ExitFailure;
    std::vector<std::int32_t> ids;
    for (const TSensorSummaryRecord* row : SortedReportRows(0, true))
        ids.push_back(row->SensorID);
    ClearSensorSummaries();

    ForceDirectories(folder);
    // The earlier exports go once the new files are in, never the record
    // file itself, whatever its name.
    const std::vector<std::string> stale = StaleSensorExports(folder, fileName);
    const std::vector<TRawExportTarget> targets = SensorExportTargets(folder, ids);
    WriteFiles(fileName, targets);
    DeleteStaleSensorExports(stale, targets);
    return ExitOk;
}

const TCliCommandRegistration ExportRawRegistration({
    "export-raw",
    "  telmora-cli export-raw FILE --sensor ID --out OUT\n"
    "      Write every line of sensor ID in the record file FILE, repeats\n"
    "      included, to OUT as the report window's \"Export raw data\" does.",
    RunExportRaw,
});

const TCliCommandRegistration ExportAllRegistration({
    "export-all",
    "  telmora-cli export-all FILE [--dir DIR] [--gap SECONDS] "
    "[--ignore-repeats on|off]\n"
    "      As the report window's \"Export all raw data\": delete the files\n"
    "      Sensor*Export.csv in DIR (default: the folder of FILE), then write\n"
    "      Sensor<ID>Export.csv there for every sensor in the report of FILE.\n"
    "      --gap and --ignore-repeats: as for report (the sensors listed).\n"
    "      Prints the name of each file written.",
    RunExportAll,
});

} // namespace
