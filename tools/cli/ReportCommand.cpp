// telmora-cli report: a record file's coverage report table on standard
// output, loaded and laid out exactly as the report window does it.

#include "tools/cli/Commands.h"

#include "analysis/ReportTable.h"
#include "analysis/SensorSummaries.h"
#include "support/KestrixBasicLibrary.h"

#include <algorithm>
#include <cstdio>

namespace {

void PrintTable(const TGridColumnDefinitions& columns,
                const std::vector<const TSensorSummaryRecord*>& rows)
{
    std::vector<TStringList> lines;
    lines.reserve(rows.size() + 1);
    TStringList titles;
    for (const TGridColumnDefinition& column : columns)
        titles.push_back(column.Title);
    lines.push_back(std::move(titles));
    for (const TSensorSummaryRecord* row : rows) {
        const auto cells = ReportRowCells(*row);
        lines.emplace_back(cells.begin(), cells.end());
    }

    std::vector<std::size_t> widths(columns.size(), 0);
    for (const TStringList& line : lines) {
        for (std::size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], line[i].size());
    }
    for (const TStringList& line : lines) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i > 0)
                text += "  ";
            text += i + 1 < line.size()
                        ? PadRight(line[i], static_cast<int>(widths[i]), " ")
                        : line[i];
        }
        // An empty serial number would leave blanks at the end.
        text.erase(text.find_last_not_of(' ') + 1);
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
    }
}

int RunReport(const std::vector<std::string>& args)
{
    std::string fileName;
    std::string csvFile;
    TGapSettings gapSettings;
    std::int32_t column = 0;
    bool ascending = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        std::string problem;
        TOptionTaken taken = TakeGapOption(args, i, gapSettings, problem);
        if (taken == TOptionTaken::NotThisOption)
            taken = TakeSortOption(args, i, column, ascending, problem);
        if (taken == TOptionTaken::BadValue)
            return PrintUsage(problem);
        if (taken == TOptionTaken::Taken)
            continue;
        if (arg == "--csv" && hasValue) {
            csvFile = args[++i];
            if (csvFile.empty())
                return PrintUsage("--csv wants a file name");
        } else if (!arg.empty() && arg.front() != '-' && fileName.empty()) {
            fileName = arg;
        } else {
            return PrintUsage("report: unexpected argument '" + arg + "'");
        }
    }
    if (fileName.empty())
        return PrintUsage("report: no record file given");
    if (!LoadReportFile(fileName, gapSettings))
        return ExitFailure;

    const TFormatSettings settings = LocaleFormatSettings();
    const TGridColumnDefinitions columns = BuildColumnDefinitions();
    const auto rows = SortedReportRows(column, ascending);
    std::printf("%s\n\n", ReportSpanText(BuildReportTimeFormat(settings), settings).c_str());
    PrintTable(columns, rows);
    std::fflush(stdout);

    if (!csvFile.empty() && !SaveLinesToFile(csvFile, ReportTableLines(columns, rows))) {
        std::fprintf(stderr, "telmora-cli: could not write %s\n", csvFile.c_str());
        return ExitFailure;
    }
    return ExitOk;
}

const TCliCommandRegistration Registration({
    "report",
    "  telmora-cli report FILE [--gap SECONDS] [--ignore-repeats on|off] [--sort COLUMN]\n"
    "                     [--descending] [--csv OUT]\n"
    "      Load the record file FILE and print its data span and coverage report\n"
    "      table. --gap: gap threshold, 1 to 30000 s (default 600); --ignore-repeats:\n"
    "      skip lines less than 3 s after the same sensor's previous one (default on);\n"
    "      --sort: column 0 to 7 (default 0, Id), ascending unless --descending;\n"
    "      --csv: also write the table to OUT as the report window exports it.",
    RunReport,
});

} // namespace
