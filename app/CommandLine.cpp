/*
 * Turns the argument list after the program name into a TProgramArguments by walking it once.
 * Along the way it passes over Qt's own options together with their values, sets the help, version
 * and paths flags, takes the first other argument as the record file, and keeps only the first
 * problem found. "--" switches off all option handling, including the Qt skip, for every argument
 * after it. ProgramUsage builds its text once and hands out a pointer into a static string.
 */
#include "app/CommandLine.h"

#include "support/ProductInfo.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace {

// The options QGuiApplication and QApplication take for themselves.
constexpr std::array<std::string_view, 15> QtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "display", "geometry", "title", "icon",
    "name", "style", "stylesheet"};
// These Qt options take no value, so they cover one argument. qmljsdebugger is also accepted as
// "-qmljsdebugger=value", but it never takes the following argument.
constexpr std::array<std::string_view, 6> QtFlags = {"reverse", "widgetcount", "nograb",
                                                      "dograb", "sync", "qmljsdebugger"};

// How many arguments Qt takes at args[i]: 0 when it is none of Qt's, 1 for
// a flag or "-name=value", 2 for "-name value".
std::size_t QtOptionWidth(const std::vector<std::string>& args, std::size_t i)
{
    std::string_view arg = args[i];
    if (arg.size() < 2 || arg[0] != '-')
        return 0;
    // One or two leading minus signs give the same name, so "--style" equals "-style". A bare "--"
    // leaves an empty name, which matches nothing, so it returns 0 and the caller handles it.
    arg.remove_prefix(arg[1] == '-' ? 2 : 1);
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const auto among = [name](const auto& names) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // With "=", the value sits inside the argument, so its width is 1. A flag given a value, such
    // as "-reverse=1", is not Qt's and returns 0.
    if (equals != std::string_view::npos)
        return among(QtOptionsWithValue) || name == "qmljsdebugger" ? 1 : 0;
    if (among(QtFlags))
        return 1;
    // "-style Fusion" gives 2. A "-style" that is the last argument gives 0, so it falls through
    // to the caller's unknown-option branch and becomes the Problem.
    if (among(QtOptionsWithValue))
        return i + 1 < args.size() ? 2 : 0;
    return 0;
}

} // namespace

TProgramArguments ParseProgramArguments(const std::vector<std::string>& args)
{
    TProgramArguments result;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After "--", qt is forced to 0, so a later "-style" is taken as a file name rather than
        // skipped.
        if (const std::size_t qt = optionsEnded ? 0 : QtOptionWidth(args, i); qt > 0) {
            // Together with the loop's ++i, this steps past the value: for "-style Fusion" at i =
            // 3, i becomes 4 here and 5 at the next turn.
            i += qt - 1;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            result.ShowHelp = true;
        } else if (!optionsEnded && arg == "--version") {
            result.ShowVersion = true;
        } else if (!optionsEnded && arg == "--paths") {
            result.ShowPaths = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            // Only the first problem is kept, and the loop goes on, so a later --help is still
            // seen.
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
    // Built on the first call only; the string is never changed afterwards, so the returned
    // pointer stays valid until the program ends.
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
        "Qt's own options (such as -platform NAME and -style NAME) are taken too.\n"
        "\n"
        "Exit status: 0 when the main window was closed or the program was told to\n"
        "stop; 2 for a bad option, with or without a display.\n";
    return usage.c_str();
}
