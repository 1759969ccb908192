// telmora-cli: the decoder, the record loader and the report without windows.

#include "tools/cli/Commands.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

std::map<std::string, TCliCommand>& Commands()
{
    static std::map<std::string, TCliCommand> commands;
    return commands;
}

#ifndef TELMORA_CLI_HAS_EVERY_COMMAND
// This program lacks the commands that paint; telmora-cli-painting has them
// all. It lies beside this program in the build folder, and in the
// program's private folder once installed.
std::string PaintingProgram()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return "";
    const std::string own(self, static_cast<std::size_t>(length));
    const std::string folder = own.substr(0, own.rfind('/') + 1);
    for (const std::string& candidate :
         {folder + "telmora-cli-painting",
          folder + TELMORA_CLI_PAINTING_FROM_BIN "/telmora-cli-painting"}) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// Runs the same command line in the program that has every command; returns
// only when that program cannot be started.
void HandOver(char** argv)
{
    const std::string program = PaintingProgram();
    if (program.empty())
        return;
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "telmora-cli: cannot start %s: %s\n", program.c_str(),
                 std::strerror(errno));
}
#else
void HandOver(char**) {}
#endif

} // namespace

TCliCommandRegistration::TCliCommandRegistration(const TCliCommand& command)
{
    Commands()[command.Name] = command;
}

int PrintUsage(const std::string& problem)
{
    if (!problem.empty())
        std::fprintf(stderr, "telmora-cli: %s\n", problem.c_str());
    std::fprintf(stderr, "usage:\n");
    for (const auto& [name, command] : Commands())
        std::fprintf(stderr, "%s\n", command.Usage);
    std::fprintf(stderr, "  telmora-cli --help\n      This text.\n");
    return ExitUsage;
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
    // The usage lists every command, and a command this program lacks may
    // be one that paints: both come from the program that has them all.
    if (found == Commands().end())
        HandOver(argv);
    if (argc < 2)
        return PrintUsage("no command given");
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage("");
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
