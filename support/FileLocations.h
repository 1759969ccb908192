#pragma once

// Where Telmora keeps its files: the settings file tm.ini, the folder in
// which record files are proposed, and the serial port's trace APRO.TRC.
//
// A program run from a folder of its own that it may write (a build
// folder, an unpacked copy) keeps all of them beside itself, as it always
// has. An installed program (<prefix>/bin beside <prefix>/share/telmora)
// never writes beside its binary, whatever the user's rights: the settings
// and the trace go to the user's configuration folder, record files are
// proposed in a visible "Telmora" folder in the user's documents folder.
// The same holds for a program whose own folder cannot be written.
//
// Earlier versions kept tm.ini beside the program, or in the user's data
// folder (~/.local/share/Kestrix/Telmora) when the program's folder could
// not be written. A user who has no settings file in the new place yet
// gets a copy of the first of those that exists (see AdoptOldSettings);
// the old file itself is left alone. Old record folders are still offered
// for opening while the new folder holds no record file.

#include <string>
#include <vector>

// What the choice depends on; folders end in '/'.
struct TLocationFacts {
    std::string ProgramFolder;
    // <ProgramFolder> is <prefix>/bin and <prefix>/share/telmora exists.
    bool InstalledLayout = false;
    bool ProgramFolderWritable = false;
    // $XDG_CONFIG_HOME, else ~/.config.
    std::string ConfigHome;
    // The XDG documents folder, else ~/Documents.
    std::string DocumentsFolder;
    // Where earlier versions kept tm.ini and Reports when the program's
    // folder could not be written.
    std::string OldDataFolder;
};

struct TFileLocations {
    std::string SettingsFile;
    // Without a trailing '/'.
    std::string RecordsFolder;
    std::string TraceFile;
    // Earlier homes of the settings file, the user's own first.
    std::vector<std::string> OldSettingsFiles;
    // Earlier homes of the record files.
    std::vector<std::string> OldRecordsFolders;
    bool BesideProgram = false;
};

// The folder below ConfigHome and DocumentsFolder that Telmora uses.
constexpr const char* UserFolderName = "Telmora";
constexpr const char* SettingsFileBaseName = "tm.ini";
constexpr const char* OldRecordsFolderName = "Reports";

TFileLocations ChooseFileLocations(const TLocationFacts& facts);

// When locations.SettingsFile does not exist, copies the first of
// OldSettingsFiles that does into its place (creating the folder). Returns
// the file copied, or "" when nothing was copied. A copy that fails leaves
// no partial file and is not raised: the program then starts with the
// default settings.
std::string AdoptOldSettings(const TFileLocations& locations);

// The folder an open dialog for a record file starts in: RecordsFolder,
// unless it holds no record file while one of OldRecordsFolders does.
std::string RecordsFolderToOpen(const TFileLocations& locations);
