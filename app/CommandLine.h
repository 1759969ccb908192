#pragma once

// The command line of the telmora program: telmora [--help] [--version] [--paths] [FILE]

#include <string>
#include <vector>

struct TProgramArguments {
    bool ShowHelp = false;
    bool ShowVersion = false;
    // Print where the files are kept, then end.
    bool ShowPaths = false;
    // A record file to open in the report window at start; empty for none.
    std::string RecordFileName;
    // Why the arguments cannot be used; empty when they can.
    std::string Problem;
};

// Reads the arguments after the program name. "--" ends the options, so a
// file whose name begins with '-' can still be opened.
TProgramArguments ParseProgramArguments(const std::vector<std::string>& args);

// The text of --help.
const char* ProgramUsage();
