/*
 * Keeps the list of files opened last in the settings file, as numbered keys. Reading collects the
 * non-empty values that are not repeats, in key order. Adding reads that list, moves the name to
 * the front, trims the list to MaxRecentFiles and rewrites every key.
 */
#include "analysis/RecentFiles.h"

#include "support/KestrixBasicLibrary.h"

#include <algorithm>

namespace {

std::string RecentFileKey(int index)
{
    // Index 0 gives the key ending in 1, so stored keys count from 1.
    return RecentFileKeyPrefix + std::to_string(index + 1);
}

} // namespace

std::vector<std::string> ReadRecentFiles(const std::string& settingsFile)
{
    std::vector<std::string> files;
    for (int i = 0; i < MaxRecentFiles; ++i) {
        const std::string file = IniReadString(settingsFile, RecentFilesSection, RecentFileKey(i), "");
        if (!file.empty() && std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
    }
    return files;
}

void AddRecentFile(const std::string& settingsFile, const std::string& fileName)
{
    if (fileName.empty())
        return;
    std::vector<std::string> files = ReadRecentFiles(settingsFile);
    // Removing the name first means one already at, say, position 3 moves to the front instead of
    // appearing twice.
    files.erase(std::remove(files.begin(), files.end(), fileName), files.end());
    files.insert(files.begin(), fileName);
    if (files.size() > static_cast<std::size_t>(MaxRecentFiles))
        files.resize(MaxRecentFiles);
    for (int i = 0; i < MaxRecentFiles; ++i) {
        const std::size_t index = static_cast<std::size_t>(i);
        // Every slot is written, and those past the list's end get an empty value, so a shorter
        // list clears keys left over from a longer one.
        IniWriteString(settingsFile, RecentFilesSection, RecentFileKey(i),
                       index < files.size() ? files[index] : std::string());
    }
}
