#pragma once

// The commands of telmora-cli. Each command file registers itself with
// a static TCliCommandRegistration.

#include "analysis/GapSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Exit statuses shared by all commands.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

struct TCliCommand {
    const char* Name;
    // One or more lines: "telmora-cli NAME [options]" and what it does.
    const char* Usage;
    // Gets the arguments after the command name.
    int (*Run)(const std::vector<std::string>& args);
};

struct TCliCommandRegistration {
    explicit TCliCommandRegistration(const TCliCommand& command);
};

// Prints the usage of all commands to standard error; returns ExitUsage.
int PrintUsage(const std::string& problem);

// The loader and the exports turn a missing or unreadable file into an
// empty table or a late error; on the command line the user wants to hear
// why at once. Tells standard error and returns false when fileName cannot
// be opened for reading or is a folder.
bool CheckRecordFileReadable(const std::string& fileName);

// Loads the record file fileName with settings into the summaries, as the
// report window does. A file that cannot be read, or a line that stops the
// load, is told on standard error ("FILE:LINE: message"); false then.
// continuing: the summaries are those of an earlier load of the same file,
// and only what it has gained since is read when it has only grown.
bool LoadReportFile(const std::string& fileName, const TGapSettings& settings,
                    bool continuing = false);
