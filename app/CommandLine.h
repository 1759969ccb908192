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
// file whose name begins with '-' can still be opened. Qt's own options
// (-platform NAME, -style=NAME, -reverse, ...; also with two minus signs)
// are passed over with their values, so that any other unknown option is
// a Problem before Qt starts: a mistake gets the usage with or without a
// display.
TProgramArguments ParseProgramArguments(const std::vector<std::string>& args);

// The text of --help.
const char* ProgramUsage();
