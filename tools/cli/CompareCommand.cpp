// telmora-cli compare: the comparison of two record files as a text table
// on standard output, or as CSV and PDF files.

#include "tools/cli/CompareCommand.h"

#include "tools/cli/CommandOptions.h"

#include "outputs/CompareExport.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"
#include "support/ProcessControl.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// The name a compared file goes by in the outputs: its full path, as the
// printed report names its file, or the name given for a stream.
std::string ShownFileName(const std::string& name)
{
    // A stream has no path, so it keeps the name it was given.
    if (TRecordInput::IsStreamName(name))
        return name;
    std::error_code error;
    // The error_code overload does not throw. If it fails, the name is shown as given; otherwise
    // "." and ".." are resolved, so "/data/./in/../a.rec" becomes "/data/a.rec".
    const std::filesystem::path full = std::filesystem::absolute(name, error);
    return error ? name : full.lexically_normal().string();
}

void PrintComparisonTable(const TComparison& comparison,
                          const std::vector<const TComparisonRow*>& rows,
                          const std::string& timeFormat, const TFormatSettings& settings)
{
    // The conclusion comes first, then the title of each survey, A before B.
    std::printf("%s\n\nA: %s\nB: %s\n\n", ComparisonConclusion(comparison).c_str(), SurveyTitle(comparison.A, timeFormat, settings).c_str(),
                SurveyTitle(comparison.B, timeFormat, settings).c_str());
    std::vector<std::string> titles;
    for (const TGridColumnDefinition& column : ComparisonColumnDefinitions())
        titles.push_back(column.Title);
    // PrintTextTable lays out each row twice, once for the widths and once to print it, so
    // ComparisonRowCells is called twice for every row.
    PrintTextTable(titles, rows, [](const TComparisonRow* row) { return ComparisonRowCells(*row); });
    std::printf("\n%s\n%s\n", ComparisonCountsText(comparison).c_str(), ComparisonToleranceText(comparison).c_str());
    FlushStandardOutput();
}

// Loads and compares the two files; without a CSV or PDF file prints the
// comparison on standard output, otherwise writes the files asked for.
int CompareSurveys(const TCompareOptions& options, TComparePdfWriter pdf);

} // namespace

int RunCompareCommand(const std::vector<std::string>& args, TComparePdfWriter pdf)
{
    TCompareOptions options;
    TCommandOptions parser(CompareCommandName);
    parser.RecordFile(options.FileA);
    parser.SecondRecordFile(options.FileB);
    parser.GapOptions(options.GapSettings);
    // A column is accepted only if it parses and ComparisonColumnSorts allows it. The complaint's
    // range comes from ComparisonColumnCount and ComparisonSerialColumn.
    parser.Value("--sort", "a column number", [&options](const std::string& value) -> std::string {
        if (TryStrToInt(value, options.Column) && ComparisonColumnSorts(options.Column))
            return {};
        return "--sort wants a column from 0 to " + std::to_string(ComparisonColumnCount - 1)
               + " but " + std::to_string(ComparisonSerialColumn) + " (the serial number), not '"
               + value + "'";
    });
    bool descending = false;
    // The flag starts false and is turned into options.Ascending after Parse.
    parser.Flag("--descending", descending);
    parser.OutputFile("--csv", options.CsvFile);
    parser.OutputFile("--pdf", options.PdfFile);
    if (!parser.Parse(args))
        return parser.ParseStatus();
    options.Ascending = !descending;
    // Surveys without criteria of their own: tm.ini's, with the gap given.
    options.Criteria =
        parser.SettingsFile().empty() ? TVerdictSettings{} : ReadVerdictSettings(parser.SettingsFile());
    options.Criteria.GapSeconds = options.GapSettings.GapSeconds;
    // Standard input can be read only once, so both files cannot come from it. This returns the
    // usage status.
    if (options.FileA == "-" && options.FileB == "-")
        return PrintUsage("compare: standard input can be only one of the two files");
    // In telmora-cli pdf is null, so a PDF request fails here before anything is loaded.
    if (!options.PdfFile.empty() && pdf == nullptr) {
        std::fprintf(stderr, "telmora-cli: this program cannot write a PDF\n");
        return ExitFailure;
    }
    // pdf is passed only when a PDF was asked for, so CompareSurveys can decide from pdf alone
    // whether to write one.
    return CompareSurveys(options, options.PdfFile.empty() ? nullptr : pdf);
}

std::string CompareUsage()
{
    return
    "  telmora-cli compare A B [--csv OUT] [--pdf OUT] [--sort COLUMN] [--descending]\n"
    "                    [--settings TM.INI] [--gap SECONDS] [--ignore-repeats on|off]\n"
    "      Compare the record files A (before) and B (after), sensor by sensor: one\n"
    "      row per sensor heard in either, with transmissions, transmissions an hour\n"
    "      (each over its own file's data span), RSSI average and its change, RSSI\n"
    "      minimum, gaps, longest interval, serial number, its verdict in each survey\n"
    "      (judged by the survey details beside each file) and its change: fixed,\n"
    "      newly failing, still failing, better, worse or same (within the\n"
    "      tolerances of B's criteria), new or gone (outside the expected lists).\n"
    "      A one-line conclusion comes first. Without --csv or --pdf the table goes\n"
    "      to standard output. --sort: column 0 to 17 but 14 (default 0, Id),\n"
    "      ascending unless --descending; --csv: the table as CSV, the two files and\n"
    "      spans in its first lines; --pdf: the printed comparison. Both files are\n"
    "      loaded with the same settings, as for report.";
}

namespace {

int CompareSurveys(const TCompareOptions& options, TComparePdfWriter pdf)
{
    TRecordInput inputA;
    TRecordInput inputB;
    // Either file failing to open ends the command before any comparison.
    if (!inputA.Open(options.FileA) || !inputB.Open(options.FileB))
        return ExitFailure;
    TComparison comparison;
    try {
        // Path() is the file actually read, which for a stream is its copy.
        comparison = CompareRecordFiles(inputA.Path(), inputB.Path(), options.GapSettings);
        // Each judged by the details beside it.
        JudgeComparedFiles(comparison, options.Criteria);
    } catch (const EComparedFileError& error) {
        // Side 0 is A and any other side is B. The message names that file and line, as
        // "NAME:LINE: WHAT".
        const TRecordInput& input = error.Side() == 0 ? inputA : inputB;
        std::fprintf(stderr, "%s:%lld: %s\n", input.Name().c_str(),
                     static_cast<long long>(error.LineNumber()), error.what());
        return ExitFailure;
    }
    // The names shown are set after the comparison and replace whatever it stored.
    comparison.A.FileName = ShownFileName(options.FileA);
    comparison.B.FileName = ShownFileName(options.FileB);

    const TFormatSettings settings = LocaleFormatSettings();
    const std::string timeFormat = BuildReportTimeFormat(settings);
    const auto rows = SortedComparisonRows(comparison, options.Column, options.Ascending);
    // With neither CSV nor PDF asked for, the table goes to standard output and nothing is written
    // to a file.
    if (options.CsvFile.empty() && !pdf) {
        PrintComparisonTable(comparison, rows, timeFormat, settings);
        return ExitOk;
    }
    // A CSV failure returns before the PDF is tried.
    if (!options.CsvFile.empty()) {
        try {
            // The files as read: a stream's copy is no target anyway.
            RefuseRecordFileTarget(options.CsvFile, inputA.Path());
            RefuseRecordFileTarget(options.CsvFile, inputB.Path());
            WriteComparisonCsv(options.CsvFile, comparison, rows, timeFormat, settings);
        } catch (const EInOutError& failure) {
            TellWriteFailure(options.CsvFile, failure);
            return ExitFailure;
        }
    }
    // A PDF writer that reports failure gives ExitFailure, and a CSV written before it stays on
    // disk.
    if (pdf != nullptr && !pdf(options, comparison, rows))
        return ExitFailure;
    return ExitOk;
}

} // namespace
