#pragma once

// Where Telmora keeps tm.ini and the Reports folder: the folder of the
// program file, or the user's application data folder when the program's
// folder is not writable (an installed program).

#include <string>

// The folder, ending in '/'. Decided once, at the first call.
std::string ProgramFolder();

// Tests run the windows against a folder of their own.
void SetProgramFolder(const std::string& folder);

// The help file: beside the program, else in the installed data folder
// (<prefix>/share/telmora). The program folder's copy is preferred.
std::string HelpFilePath();
