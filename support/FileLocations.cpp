/*
 * Decides where the settings file, the trace file and the record folder live, and eases the move
 * away from earlier homes. ChooseFileLocations depends only on TLocationFacts; AdoptOldSettings
 * and RecordsFolderToOpen then work from its result, the one copying an old settings file in once,
 * the other probing folders for record files. Beside the program, both old lists stay empty.
 */
#include "support/FileLocations.h"

#include "support/FileHelpers.h"
#include "support/ProductInfo.h"
#include "support/TextHelpers.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A folder that cannot be opened counts as holding no record files, with no exception; only
// regular files with the record extension count.
bool HoldsRecordFiles(const std::string& folder)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return false;
    for (const fs::directory_entry& entry : entries) {
        if (entry.path().extension() == RecordFileExtension && entry.is_regular_file(error))
            return true;
    }
    return false;
}

} // namespace

TFileLocations ChooseFileLocations(const TLocationFacts& facts)
{
    TFileLocations locations;
    // Installed programs never stay beside the binary, writable folder or not.
    locations.BesideProgram = !facts.InstalledLayout && facts.ProgramFolderWritable;
    if (locations.BesideProgram) {
        locations.SettingsFile = facts.ProgramFolder + SettingsFileBaseName;
        locations.RecordsFolder = facts.ProgramFolder + OldRecordsFolderName;
        locations.TraceFile = facts.ProgramFolder + "APRO.TRC";
        return locations;
    }
    const std::string config = facts.ConfigHome + UserFolderName + "/";
    locations.SettingsFile = config + SettingsFileBaseName;
    locations.TraceFile = config + "APRO.TRC";
    locations.RecordsFolder = facts.DocumentsFolder + UserFolderName;
    // OldDataFolder comes first, so the user's own old home is tried before the program folder; an
    // empty fact adds nothing.
    for (const std::string& old : {facts.OldDataFolder, facts.ProgramFolder}) {
        if (old.empty())
            continue;
        locations.OldSettingsFiles.push_back(old + SettingsFileBaseName);
        locations.OldRecordsFolders.push_back(old + OldRecordsFolderName);
    }
    return locations;
}

std::string AdoptOldSettings(const TFileLocations& locations)
{
    std::error_code error;
    if (locations.SettingsFile.empty() || fs::exists(locations.SettingsFile, error))
        return {};
    for (const std::string& old : locations.OldSettingsFiles) {
        if (!fs::is_regular_file(old, error))
            continue;
        ForceDirectories(FolderOf(locations.SettingsFile));
        // Copied under a temporary name and renamed, so that a failure
        // half-way never leaves a settings file that lacks keys.
        const std::string part = locations.SettingsFile + ".part";
        if (fs::copy_file(old, part, fs::copy_options::overwrite_existing, error)) {
            fs::rename(part, locations.SettingsFile, error);
            if (!error)
                return old;
        }
        fs::remove(part, error);
        // Only the first old file that is a regular file is tried: if copying or renaming it
        // fails, no later one is, and the part file is removed.
        return {};
    }
    return {};
}

std::string RecordsFolderToOpen(const TFileLocations& locations)
{
    if (HoldsRecordFiles(locations.RecordsFolder))
        return locations.RecordsFolder;
    for (const std::string& old : locations.OldRecordsFolders) {
        if (HoldsRecordFiles(old))
            return old;
    }
    return locations.RecordsFolder;
}
