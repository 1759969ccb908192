// telmora-cli: the decoder, the record loader and the report without windows.

#include "tools/cli/Commands.h"

#include "support/ProcessControl.h"
#include "support/TemporaryFiles.h"
#include "support/WholeFile.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

void WriteUsage(std::FILE* out)
{
    std::fprintf(out, "usage:\n");
    for (const TCliCommand& command : CliCommands())
        std::fprintf(out, "%s\n", command.Usage.c_str());
    std::fprintf(out,
                 "  telmora-cli --help\n"
                 "      This text.\n"
                 "\n"
                 "Exit status: 0 done; 1 the command could not do its work (a file that\n"
                 "cannot be read or written, an output that would replace one of the\n"
                 "command's inputs, a record line that stops the load, a failed write to\n"
                 "standard output); 2 the command line cannot be used (an unknown command\n"
                 "or option, a bad or missing value).\n");
}

const TCliCommand* FindCommand(const std::string& name)
{
    const auto& commands = CliCommands();
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&name](const TCliCommand& c) { return name == c.Name; });
    return found == commands.end() ? nullptr : &*found;
}

int RunCommand(const TCliCommand& command, const std::vector<std::string>& args)
{
    if (CommandPaints(command, args) && !ThisProgramPaints())
        return HandOverToPainting(command.Name, args);
    try {
        return command.Run(args);
    } catch (const std::exception& error) {
        FlushStandardOutput();
        std::fprintf(stderr, "telmora-cli: %s\n", error.what());
        return ExitFailure;
    }
}

// What was written to standard output must have arrived: a full disk or a
// file size limit there ends the command with a failure, as it would for
// a file named on the command line.
int FinishStandardOutput(int status)
{
    int error = 0;
    if (CloseStandardOutput(error))
        return status;
    std::fprintf(stderr, "telmora-cli: could not write standard output: %s\n",
                 error != 0 ? std::strerror(error) : "write error");
    return status == ExitOk ? ExitFailure : status;
}

} // namespace

bool CommandPaints(const TCliCommand& command, const std::vector<std::string>& args)
{
    if (command.AlwaysPaints)
        return true;
    for (const std::string& arg : args) {
        if (arg == "--")
            break;
        if (std::find(command.PaintingOptions.begin(), command.PaintingOptions.end(), arg)
            != command.PaintingOptions.end())
            return true;
    }
    return false;
}

void TellWriteFailure(const std::string& fileName, const EInOutError& failure)
{
    std::fprintf(stderr, "telmora-cli: could not write %s: %s\n", fileName.c_str(),
                 WriteFailureReason(failure).c_str());
}

int PrintUsage(const std::string& problem)
{
    if (!problem.empty())
        std::fprintf(stderr, "telmora-cli: %s\n", problem.c_str());
    WriteUsage(stderr);
    return ExitUsage;
}

void PrintHelp()
{
    WriteUsage(stdout);
    FlushStandardOutput();
}

int main(int argc, char** argv)
{
    // Dates, month names and separators follow the user's locale.
    std::setlocale(LC_ALL, "");
    // A write beyond the file size limit must fail (EFBIG) rather than end
    // the program between a partial write and its rollback.
    FailWritesBeyondSizeLimit();
    // Stopped by a signal, the command takes its unfinished files with it.
    RemoveTemporaryFilesOnStopSignals();
    if (argc < 2)
        return PrintUsage("no command given");
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintHelp();
        return FinishStandardOutput(ExitOk);
    }
    const TCliCommand* command = FindCommand(name);
    if (command == nullptr)
        return PrintUsage("unknown command '" + name + "'");
    const std::vector<std::string> args(argv + 2, argv + argc);
    return FinishStandardOutput(RunCommand(*command, args));
}
