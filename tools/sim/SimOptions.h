#pragma once

// Command-line options of telmora-sim.

#include "acquisition/ReceiverLine.h"
#include "tools/sim/SensorTraffic.h"
#include "tools/sim/SurveyGenerator.h"

#include <string>
#include <vector>

// Sixteen bytes per line (fourteen characters, CR, LF) at the receiver's
// speed.
constexpr double LineFullSpeed = static_cast<double>(ReceiverBaudRate) / ReceiverBitsPerByte / 16;

struct TSimOptions {
    TTrafficSettings Traffic;
    bool SeedGiven = false;
    // Lines per second: below 0 real time (the traffic's own timing), 0 no
    // pacing at all, otherwise a steady rate of at most LineFullSpeed.
    double Rate = -1;
    long long Lines = 0;            // 0: no limit
    double Seconds = 0;             // 0: no limit
    bool ToStdout = false;
    std::string Link;
    std::string LogFile;
    int RegisterPort = 0;           // 0: not registered
    std::string SettingsFile;
    double StartDelay = 0.5;
    long long UnplugAfter = 0;      // 0: never
    double UnplugFor = 2;
    // --write-survey: a whole survey into this record file, nothing sent.
    std::string SurveyFile;
    TSurveySimOptions Survey;
};

enum class TParseOutcome { Run, Help, Usage };

// Reads the arguments after the program name. On Usage, problem says what
// was wrong.
TParseOutcome ParseSimOptions(const std::vector<std::string>& args, TSimOptions& options,
                              std::string& problem);

// The text printed by --help and after a bad option.
const char* SimUsage();
