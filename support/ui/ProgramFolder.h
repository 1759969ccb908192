#pragma once

// The one home of the program's file locations (rules in
// support/FileLocations.h): tm.ini, the folder where record files are
// proposed, the serial port's trace and the help file. Everything that
// needs one of these paths asks here.

#include "support/FileLocations.h"

#include <string>

// The folder of the program file, ending in '/'.
std::string ProgramFolder();

// The locations in force, decided once at the first call.
const TFileLocations& FileLocations();

// tm.ini.
std::string SettingsFilePath();
// Where record files are proposed when a test starts.
std::string RecordsFolder();
// Where the open dialog for a record file starts (RecordsFolderToOpen).
std::string RecordsFolderForOpening();
// APRO.TRC, beside the settings file.
std::string TraceFilePath();

// At program start: makes the settings file's folder and, for a user who
// has none there yet, copies the settings of an earlier version into it.
// Returns the file copied, or "".
std::string PrepareUserFiles();

// Tests run the windows against a folder of their own: settings, records
// and trace all in it, as for a program run from its build folder.
void SetProgramFolder(const std::string& folder);

// The help file: beside the program, else in the installed data folder
// (<prefix>/share/telmora). The program folder's copy is preferred.
std::string HelpFilePath();
