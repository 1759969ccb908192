#include "app/CommandLine.h"

#include "support/ProductInfo.h"

#include <string>

TProgramArguments ParseProgramArguments(const std::vector<std::string>& args)
{
    TProgramArguments result;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            result.ShowHelp = true;
        } else if (!optionsEnded && arg == "--version") {
            result.ShowVersion = true;
        } else if (!optionsEnded && arg == "--paths") {
            result.ShowPaths = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (result.Problem.empty())
                result.Problem = "unknown option '" + arg + "'";
        } else if (result.RecordFileName.empty()) {
            result.RecordFileName = arg;
        } else if (result.Problem.empty()) {
            result.Problem = "only one record file can be opened, not also '" + arg + "'";
        }
    }
    return result;
}

const char* ProgramUsage()
{
    static const std::string usage = std::string(
        "usage: telmora [FILE]\n"
        "Opens the main window: acquisition from the receiver on a serial port into\n"
        "a coverage record file, and the report of any record file. With FILE (a\n"
        "record file, ") + RecordFileExtension + "), the coverage report of FILE opens at once.\n"
        "\n"
        "  -h, --help     this text\n"
        "  --version      the program's name and version\n"
        "  --paths        where the settings file, the record files and the port\n"
        "                 trace are kept for this user, then end\n"
        "  --             the next argument is FILE, even when it begins with '-'\n"
        "\n"
        "Qt's own options (such as -platform and -style) are taken too.\n"
        "Exit status: 0 done, 2 bad option.\n";
    return usage.c_str();
}
