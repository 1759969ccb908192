// telmora-cli: the decoder, the record loader and the report without windows.

#include "tools/cli/Commands.h"

#include "support/WholeFile.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, TCliCommand>& Commands()
{
    static std::map<std::string, TCliCommand> commands;
    return commands;
}

} // namespace

TCliCommandRegistration::TCliCommandRegistration(const TCliCommand& command)
{
    Commands()[command.Name] = command;
}

namespace {

void WriteUsage(std::FILE* out)
{
    std::fprintf(out, "usage:\n");
    for (const auto& [name, command] : Commands())
        std::fprintf(out, "%s\n", command.Usage);
    std::fprintf(out, "  telmora-cli --help\n      This text.\n");
}

} // namespace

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
    std::fflush(stdout);
}

int main(int argc, char** argv)
{
    // Dates, month names and separators follow the user's locale.
    std::setlocale(LC_ALL, "");
    // A write beyond the file size limit must fail (EFBIG) rather than end
    // the program between a partial write and its rollback.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string name = argc < 2 ? "" : argv[1];
    const auto found = Commands().find(name);
    if (argc < 2)
        return PrintUsage("no command given");
    if (name == "--help" || name == "-h" || name == "help") {
        PrintHelp();
        return ExitOk;
    }
    if (found == Commands().end())
        return PrintUsage("unknown command '" + name + "'");
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        return found->second.Run(args);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "telmora-cli: %s\n", error.what());
        return ExitFailure;
    }
}
