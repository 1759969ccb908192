#pragma once

// The hidden temporary files that output files are written into before
// they take their names (see WholeFile.h): ".<name>.<pid>-<n>.tmp" beside
// the target. None may outlive the program that made it:
// - while it runs, every such file is listed, and a program that asked
//   for it removes the listed files when SIGINT, SIGTERM or SIGHUP stops
//   it, then ends as the signal would;
// - a program killed outright (SIGKILL, a power cut) leaves its files; the
//   next program that writes into the same folder removes those whose
//   process no longer runs.

#include "support/FileDescriptor.h"

#include <string>

// Creates a new temporary file beside target and lists it; temporaryName
// gets its name. Not open (errno set) when none can be made. The first
// time in a folder, the leftovers of dead processes there are removed.
TFileDescriptor CreateTemporaryBeside(const std::string& target, std::string& temporaryName);

// The file took its target's name or was removed: no longer listed.
void ForgetTemporaryFile(const std::string& temporaryName);

// From now on SIGINT, SIGTERM and SIGHUP remove the listed files before
// they end the program. A signal that is ignored (nohup) stays ignored.
void RemoveTemporaryFilesOnStopSignals();

// Removes the temporary files in folder whose process no longer runs;
// returns how many. Those of running processes (this one included) stay.
std::size_t RemoveDeadTemporaryFiles(const std::string& folder);
