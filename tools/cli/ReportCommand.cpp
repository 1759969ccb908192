// telmora-cli report: a record file's coverage report table on standard
// output, loaded and laid out exactly as the report window does it; with
// --follow, printed again whenever the file changes, for a receiver that
// records on a machine without a screen.

#include "tools/cli/CommandOptions.h"
#include "tools/cli/Commands.h"

#include "analysis/FollowSettings.h"
#include "analysis/GapSettings.h"
#include "analysis/ReportTable.h"
#include "analysis/SensorSummaries.h"
#include "records/SummaryLimits.h"
#include "support/FileStamp.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ProcessControl.h"
#include "support/WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>

void PrintTableLine(std::string& text, const std::string* cells, std::size_t count,
                    const std::vector<std::size_t>& widths)
{
    text.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += "  ";
        text += cells[i];
        if (i + 1 < count && cells[i].size() < widths[i])
            text.append(widths[i] - cells[i].size(), ' ');
    }
    // An empty serial number would leave blanks at the end.
    text.erase(text.find_last_not_of(' ') + 1);
    // As printed with fputs: a NUL byte in a serial number ends the line.
    text.erase(std::min(text.size(), text.find('\0')));
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
}

namespace {

void PrintTable(const TGridColumnDefinitions& columns,
                const std::vector<const TSensorSummaryRecord*>& rows)
{
    std::vector<std::string> titles;
    for (const TGridColumnDefinition& column : columns)
        titles.push_back(column.Title);
    PrintTextTable(titles, rows, [](const TSensorSummaryRecord* row) { return ReportRowCells(*row); });
}

// How often --follow looks at the file, in seconds.
constexpr double MinFollowEvery = 0.1;
constexpr double MaxFollowEvery = 3600;

struct TReportOptions {
    std::string FileName;
    std::string CsvFile;
    TGapSettings GapSettings;
    std::int32_t Column = 0;
    bool Ascending = true;
    bool Follow = false;
    double EverySeconds = FollowIntervalMs / 1000.0;
};

// The span, the table and, when asked for, the CSV file of what is loaded.
bool PrintReport(const TReportOptions& options)
{
    const TFormatSettings settings = LocaleFormatSettings();
    const TGridColumnDefinitions columns = BuildColumnDefinitions();
    const auto rows = SortedReportRows(options.Column, options.Ascending);
    std::printf("%s\n\n", ReportSpanText(BuildReportTimeFormat(settings), settings).c_str());
    PrintTable(columns, rows);
    FlushStandardOutput();

    if (options.CsvFile.empty())
        return true;
    if (SaveLinesToFile(options.CsvFile, ReportTableLines(columns, rows)))
        return true;
    std::fprintf(stderr, "telmora-cli: could not write %s: %s\n", options.CsvFile.c_str(),
                 std::strerror(errno));
    return false;
}

// Prints the report, then again each time the file has changed, until
// interrupted (Ctrl+C, or SIGTERM from a service manager). A file that is
// missing, unreadable or stops at a bad line is told on standard error
// once per change, and the command goes on watching it.
int FollowReport(const TReportOptions& options)
{
    TRecordInput input;
    input.UseFile(options.FileName);
    CatchStopSignals();
    const bool terminal = StandardOutputIsTerminal();

    bool first = true;
    bool printed = false;
    TFileStamp seen;
    // Standard output that takes no more (a full disk) ends the command.
    while (!StopRequested() && !StandardOutputFailed()) {
        const TFileStamp now = ReadFileStamp(options.FileName);
        if (first || now != seen) {
            seen = now;
            first = false;
            if (CheckRecordFileReadable(options.FileName)
                && LoadReportFile(input, options.GapSettings, true)) {
                // On a terminal the table stays in one place; in a log each
                // report follows the last after a blank line.
                if (terminal)
                    std::fputs("\x1b[H\x1b[2J", stdout);
                else if (printed)
                    std::fputc('\n', stdout);
                PrintReport(options);
                printed = true;
            }
        }
        PauseSeconds(options.EverySeconds);
    }
    return ExitOk;
}

} // namespace

int RunReport(const std::vector<std::string>& args)
{
    TReportOptions options;
    bool everyGiven = false;
    TCommandOptions parser("report");
    parser.RecordFile(options.FileName);
    parser.GapOptions(options.GapSettings);
    parser.SortOptions(options.Column, options.Ascending);
    parser.Flag("--follow", options.Follow);
    parser.Value("--every", "seconds", [&](const std::string& value) -> std::string {
        double seconds = 0;
        if (!TryStrToDecimal(value, seconds) || seconds < MinFollowEvery
            || seconds > MaxFollowEvery)
            return "--every wants seconds from 0.1 to 3600, not '" + value + "'";
        options.EverySeconds = seconds;
        everyGiven = true;
        return {};
    });
    parser.OutputFile("--csv", options.CsvFile);
    if (!parser.Parse(args))
        return parser.ParseStatus();
    if (everyGiven && !options.Follow)
        return PrintUsage("--every goes with --follow");
    if (options.Follow) {
        // Following reads the file again and again; a stream is gone once read.
        if (TRecordInput::IsStreamName(options.FileName)) {
            std::fprintf(stderr,
                         "telmora-cli: %s can be read only once (a pipe, a device or standard "
                         "input), so it cannot be followed: give a record file\n",
                         options.FileName.c_str());
            return ExitFailure;
        }
        return FollowReport(options);
    }
    TRecordInput input;
    if (!input.Open(options.FileName) || !LoadReportFile(input, options.GapSettings))
        return ExitFailure;
    return PrintReport(options) ? ExitOk : ExitFailure;
}

std::string ReportUsage()
{
    return
    "  telmora-cli report FILE [--settings TM.INI] [--gap SECONDS]\n"
    "                     [--ignore-repeats on|off] [--sort COLUMN] [--descending]\n"
    "                     [--csv OUT] [--follow [--every SECONDS]]\n"
    "      Load the record file FILE (- for standard input; a pipe works too) and\n"
    "      print its data span and coverage report table. --settings: take the gap\n"
    "      and repeat settings from TM.INI as the report window does; --gap: gap\n"
    "      threshold, " + std::to_string(MinGapSeconds) + " to " + std::to_string(MaxGapSeconds)
    + " s (default " + std::to_string(DefaultGapSeconds) + "); --ignore-repeats: skip lines less\n"
    "      than " + std::to_string(RepeatedSignalSeconds + 1)
    + " s after the same sensor's previous one (default "
    + (DefaultIgnoreRepeats ? "on" : "off") + ");\n"
    "      --sort: column 0 to 7 (default 0, Id), ascending unless --descending;\n"
    "      --csv: also write the table to OUT as the report window exports it;\n"
    "      --follow: print the report again whenever FILE changes, until\n"
    "      interrupted, looking every SECONDS (0.1 to 3600, default 1).";
}
