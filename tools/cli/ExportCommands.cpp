// telmora-cli export-raw and export-all: the raw-data files of the report
// window's "Export raw data" and "Export all raw data", written by the same
// routines.

#include "tools/cli/CommandOptions.h"
#include "tools/cli/Commands.h"

#include "analysis/ReportTable.h"
#include "analysis/SensorSummaries.h"
#include "outputs/Exports.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ProcessControl.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

void PrintFinished(const TRawExportTarget& target)
{
    std::printf("%s\n", target.FileName.c_str());
}

void WriteFiles(const TRecordInput& input, const std::vector<TRawExportTarget>& targets)
{
    const TFormatSettings settings = LocaleFormatSettings();
    TRawExportEvents events;
    events.OnFinished = PrintFinished;
    try {
        ExportRawData(input.Path(), targets, BuildReportTimeFormat(settings), settings, events);
    } catch (const std::exception& error) {
        FlushStandardOutput();
        throw std::runtime_error(input.Shown(error.what()));
    }
    FlushStandardOutput();
}

// Whether the record file has a line of the sensor. A file whose load
// stops at a bad line is left to the export, which says where it stops.
bool SensorHasLines(const TRecordInput& input, std::int32_t sensorID)
{
    try {
        ResetDataSpan();
        LoadRecordFile(input.Path());
    } catch (const ERecordLineError&) {
        return true;
    }
    const auto& summaries = SensorSummaries();
    const bool found = std::any_of(summaries.begin(), summaries.end(),
                                   [&](const TSensorSummaryRecord& s) { return s.SensorID == sensorID; });
    ClearSensorSummaries();
    return found;
}

} // namespace

int RunExportRaw(const std::vector<std::string>& args)
{
    std::string fileName;
    std::string outFile;
    std::int32_t sensorID = 0;
    bool haveSensor = false;
    TCommandOptions parser("export-raw");
    parser.RecordFile(fileName);
    parser.SensorOption(sensorID, haveSensor);
    parser.OutputFile("--out", outFile);
    if (!parser.Parse(args))
        return parser.ParseStatus();
    if (!haveSensor)
        return PrintUsage("export-raw: no --sensor given");
    if (outFile.empty())
        return PrintUsage("export-raw: no --out file given");
    TRecordInput input;
    if (!input.Open(fileName))
        return ExitFailure;
    // As chart says it: an export of no lines is no result.
    if (!SensorHasLines(input, sensorID)) {
        std::fprintf(stderr, "telmora-cli: sensor %d has no lines in %s: %s not written\n",
                     static_cast<int>(sensorID), fileName.c_str(), outFile.c_str());
        return ExitFailure;
    }
    WriteFiles(input, {{outFile, sensorID}});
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
        return parser.ParseStatus();
    if (folder.empty()) {
        if (TRecordInput::IsStreamName(fileName))
            return PrintUsage("export-all: " + fileName
                              + " is no file in a folder: give the folder with --dir");
        folder = FolderOf(fileName);
    }
    // The sensors are those of the report, as the window lists them after
    // loading the file.
    TRecordInput input;
    if (!input.Open(fileName) || !LoadReportFile(input, gapSettings))
        return ExitFailure;
    std::vector<std::int32_t> ids;
    for (const TSensorSummaryRecord* row : SortedReportRows(0, true))
        ids.push_back(row->SensorID);
    ClearSensorSummaries();

    ForceDirectories(folder);
    // The earlier exports go once the new files are in, never the record
    // file itself, whatever its name.
    const std::vector<std::string> stale = StaleSensorExports(folder, input.Path());
    const std::vector<TRawExportTarget> targets = SensorExportTargets(folder, ids);
    for (const TRawExportTarget& target : targets) {
        if (!parser.CheckOutput(target.FileName))
            return ExitFailure;
    }
    WriteFiles(input, targets);
    DeleteStaleSensorExports(stale, targets);
    return ExitOk;
}

const char* const ExportRawUsage =
    "  telmora-cli export-raw FILE --sensor ID --out OUT\n"
    "      Write every line of sensor ID in the record file FILE, repeats\n"
    "      included, to OUT as the report window's \"Export raw data\" does.\n"
    "      A sensor with no lines in FILE is an error: nothing is written.";

const char* const ExportAllUsage =
    "  telmora-cli export-all FILE [--dir DIR] [--settings TM.INI] [--gap SECONDS]\n"
    "                         [--ignore-repeats on|off]\n"
    "      As the report window's \"Export all raw data\": write\n"
    "      Sensor<ID>Export.csv in DIR (default: the folder of FILE) for every\n"
    "      sensor in the report of FILE, then delete the other Sensor*Export.csv\n"
    "      files there (never FILE itself). Nothing is replaced or deleted when a\n"
    "      file cannot be written.\n"
    "      DIR is needed when FILE is standard input or a pipe. --settings, --gap\n"
    "      and --ignore-repeats: as for report (the sensors listed).\n"
    "      Prints the name of each file written.";
