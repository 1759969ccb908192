// The hand-over of a command that paints from telmora-cli to
// telmora-cli-painting. That program lies beside this one in the build
// folder, and in the program's private folder once installed.

#include "tools/cli/Commands.h"

#include "support/ProcessControl.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* PaintingProgramName = "telmora-cli-painting";

// Where the painting program may be, in the order tried.
std::vector<std::string> PaintingProgramPlaces()
{
    const std::string self = RunningProgramPath();
    if (self.empty())
        return {};
    const std::filesystem::path folder = std::filesystem::path(self).parent_path();
    return {(folder / PaintingProgramName).string(),
            (folder / TELMORA_CLI_PAINTING_FROM_BIN / PaintingProgramName).lexically_normal().string()};
}

} // namespace

int HandOverToPainting(const std::string& command, const std::vector<std::string>& args)
{
    std::vector<std::string> words = {"telmora-cli", command};
    words.insert(words.end(), args.begin(), args.end());
    // What is written so far goes out before the other program starts.
    FlushStandardOutput();

    const std::vector<std::string> places = PaintingProgramPlaces();
    std::string tried;
    for (const std::string& place : places) {
        const int error = ReplaceProgram(place, words);
        tried += "\n  " + place + ": " + std::strerror(error);
    }
    if (places.empty())
        tried = "\n  (the folder of telmora-cli is unknown: " + std::string(std::strerror(errno)) + ")";
    std::fprintf(stderr,
                 "telmora-cli: the command %s is done by the program %s, which could not be "
                 "started from any of these places:%s\n",
                 command.c_str(), PaintingProgramName, tried.c_str());
    return ExitFailure;
}
