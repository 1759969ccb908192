// The painting commands as telmora-cli knows them: their usage, and a run
// that starts telmora-cli-painting with the same command line. That
// program lies beside this one in the build folder, and in the program's
// private folder once installed.

#include "tools/cli/CompareCommand.h"
#include "tools/cli/Commands.h"
#include "tools/cli/PaintingCommands.h"
#include "tools/cli/SurveyReportCommand.h"
#include "tools/cli/TimelineCommand.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* PaintingProgramName = "telmora-cli-painting";

// Where the painting program may be, in the order tried.
std::vector<std::string> PaintingProgramPlaces()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    const std::filesystem::path folder =
        std::filesystem::path(std::string(self, static_cast<std::size_t>(length))).parent_path();
    return {(folder / PaintingProgramName).string(),
            (folder / TELMORA_CLI_PAINTING_FROM_BIN / PaintingProgramName).lexically_normal().string()};
}

// Runs the command in the painting program; returns only when that
// program cannot be started, after saying where it was looked for.
int HandOver(const char* command, const std::vector<std::string>& args)
{
    std::vector<std::string> words = {"telmora-cli", command};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const std::vector<std::string> places = PaintingProgramPlaces();
    std::string tried;
    for (const std::string& place : places) {
        ::execv(place.c_str(), argv.data());
        tried += "\n  " + place + ": " + std::strerror(errno);
    }
    if (places.empty())
        tried = "\n  (the folder of telmora-cli is unknown: " + std::string(std::strerror(errno)) + ")";
    std::fprintf(stderr,
                 "telmora-cli: the command %s is done by the program %s, which could not be "
                 "started from any of these places:%s\n",
                 command, PaintingProgramName, tried.c_str());
    return ExitFailure;
}

int RunChart(const std::vector<std::string>& args)
{
    return HandOver(ChartCommandName, args);
}

int RunPrint(const std::vector<std::string>& args)
{
    return HandOver(PrintCommandName, args);
}

// A survey report asking for a PDF runs whole in the painting program.
int RunSurveyReportThere(const std::vector<std::string>& args)
{
    return HandOver(SurveyReportCommandName, args);
}
const bool SurveyReportHandsOver = (SurveyReportHandOver = RunSurveyReportThere, true);

// A timeline command asking for a picture runs whole in the painting program.
int RunTimelineThere(const std::vector<std::string>& args)
{
    return HandOver(TimelineCommandName, args);
}
const bool TimelineHandsOver = (TimelineHandOver = RunTimelineThere, true);

} // namespace

int RunComparePdf(const std::vector<std::string>& args, const TCompareOptions&)
{
    return HandOver(CompareCommandName, args);
}

namespace {

const TCliCommandRegistration ChartRegistration({ChartCommandName, ChartCommandUsage, RunChart});
const TCliCommandRegistration PrintRegistration({PrintCommandName, PrintCommandUsage, RunPrint});

} // namespace
