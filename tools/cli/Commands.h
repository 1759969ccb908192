#pragma once

// The commands of telmora-cli. Each command file registers itself with
// a static TCliCommandRegistration.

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
