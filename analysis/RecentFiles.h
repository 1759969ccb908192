#pragma once

// The record files opened last, newest first, kept in tm.ini for the
// report window's File menu:
//
//   [RecentFiles]
//   File1=/home/tech/Reports/site 4.crf
//   File2=...
//
// Section, keys and the length of the list live here only.

#include <string>
#include <vector>

constexpr const char* RecentFilesSection = "RecentFiles";
// Keys "File1" to "File8".
constexpr const char* RecentFileKeyPrefix = "File";
constexpr int MaxRecentFiles = 8;

// The stored list, newest first; empty values and repeats are skipped and
// no more than MaxRecentFiles are given.
std::vector<std::string> ReadRecentFiles(const std::string& settingsFile);

// Puts fileName at the head of the stored list (taking it out further
// down) and drops what falls beyond MaxRecentFiles. Raises EIniFileException
// when the settings file cannot be written.
void AddRecentFile(const std::string& settingsFile, const std::string& fileName);
