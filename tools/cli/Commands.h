#pragma once

// The commands of telmora-cli, listed in one table (CommandTable.cpp).
//
// telmora-cli comes as two programs (see CMakeLists.txt): the commands
// that paint need Qt, whose libraries would cost every other command a
// large part of its start-up. Both programs are built from the same
// table: telmora-cli lists every command itself and hands a command that
// paints over to telmora-cli-painting, which runs them all.

#include "analysis/GapSettings.h"
#include "support/Errors.h"
#include "support/FileDescriptor.h"
#include "tools/cli/ReportLoading.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Exit statuses shared by all commands: 0 done; 1 the command could not do
// its work (a file that cannot be read or written, an output that would
// replace an input, a record line that stops the load, a failed write to
// standard output); 2 the command line cannot be used (an unknown
// command or option, a bad or missing value).
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

using TCliRun = int (*)(const std::vector<std::string>& args);

struct TCliCommand {
    const char* Name;
    // One or more lines: "telmora-cli NAME [options]" and what it does.
    std::string Usage;
    // Gets the arguments after the command name. Null in telmora-cli for
    // a command that always paints.
    TCliRun Run;
    // Whether the command paints: always, or when one of PaintingOptions
    // is given.
    bool AlwaysPaints;
    std::vector<std::string> PaintingOptions;
};

// Every command, in the order of the usage.
const std::vector<TCliCommand>& CliCommands();
// Whether this program can paint (telmora-cli-painting).
bool ThisProgramPaints();
// Whether the command paints with these arguments.
bool CommandPaints(const TCliCommand& command, const std::vector<std::string>& args);
// Runs the command in telmora-cli-painting, which takes this program's
// place; returns only when it cannot be started, after saying where it was
// looked for.
int HandOverToPainting(const std::string& command, const std::vector<std::string>& args);

// The runs and usages of the commands, each in its command's file.
int RunDecode(const std::vector<std::string>& args);
extern const char* const DecodeUsage;
int RunReport(const std::vector<std::string>& args);
std::string ReportUsage();
int RunExportRaw(const std::vector<std::string>& args);
extern const char* const ExportRawUsage;
int RunExportAll(const std::vector<std::string>& args);
extern const char* const ExportAllUsage;
std::string CompareUsage();
std::string TimelineUsage();
// Those of the commands that always paint, in telmora-cli-painting only.
int RunChart(const std::vector<std::string>& args);
int RunPrint(const std::vector<std::string>& args);

// After a mistake: the problem and the usage of every command on standard
// error; returns ExitUsage.
int PrintUsage(const std::string& problem);
// Asked for: the usage of every command on standard output.
void PrintHelp();
// "telmora-cli: could not write FILE: WHY" on standard error, for an output
// file that was not written (WriteFailureReason tells why).
void TellWriteFailure(const std::string& fileName, const EInOutError& failure);

// One line of a text table on standard output, as report prints it: the
// cells padded to the column widths, two spaces apart, the last one as it
// is. text is the caller's buffer, reused from line to line.
void PrintTableLine(std::string& text, const std::string* cells, std::size_t count,
                    const std::vector<std::size_t>& widths);

// A text table on standard output as report prints it: the titles, then
// cellsOf(row) (an array of cell texts) for each of rows, every column as
// wide as its widest text. The rows are laid out twice, once for the
// widths and once to be printed: a million rows' cells are never held at
// once.
template <class TRows, class TCellsOf>
void PrintTextTable(const std::vector<std::string>& titles, const TRows& rows, TCellsOf cellsOf)
{
    std::vector<std::size_t> widths(titles.size(), 0);
    const auto widen = [&widths](const std::string* cells, std::size_t count) {
        for (std::size_t i = 0; i < count && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], cells[i].size());
    };
    widen(titles.data(), titles.size());
    for (const auto& row : rows) {
        const auto cells = cellsOf(row);
        widen(cells.data(), cells.size());
    }
    std::string text;
    PrintTableLine(text, titles.data(), titles.size(), widths);
    for (const auto& row : rows) {
        const auto cells = cellsOf(row);
        PrintTableLine(text, cells.data(), cells.size(), widths);
    }
}
