#pragma once

// Writing whole files with retries, file masks and folders.

#include "support/FileRetry.h"
#include "support/TextHelpers.h"

#include <string>
#include <string_view>

// Creates or replaces the file with the lines joined by CR LF (none after
// the last; an empty list gives an empty file). Up to FileAccessAttempts
// attempts, FileRetryDelayMs apart with messages processed (the wait also
// follows the last failed attempt). True when the file was written; false,
// without any message, when every attempt failed, with errno telling why the
// last one did. A failed attempt leaves an existing file as it was.
bool SaveLinesToFile(const std::string& fileName, const TStringList& lines);

// One attempt at giving a file exactly this content: a temporary file in the
// same folder, flushed to disk and renamed over the original (whose
// permission bits and owner it takes), so that readers see the old or the
// new content, never a part. A symbolic link is followed and the file it
// points to is replaced. An existing file that is not writable is refused.
// Devices and pipes are written in place; so is a writable file in a folder
// where no temporary file can be created. False, with errno set, on failure.
bool ReplaceFileContent(const std::string& fileName, std::string_view content);

// Names (without folder) of the directory entries matching the
// path-and-wildcard mask, e.g. "/data/Sensor*Export.csv" (no folder part:
// the current folder). Ordinary files only - no folders, devices or hidden
// names starting with '.' - in the order the file system reports them.
// Wildcards are case-sensitive, as file names are. Only the attribute
// filter 0 is supported; any other value gives an empty list.
TStringList FindFilesByMask(const std::string& mask, int attributes);

// Creates folder and any missing parents; true when it exists afterwards.
// A failure is not reported here: the first file written into the folder
// then fails and tells why.
bool ForceDirectories(const std::string& folder);

// The group owning path when its members may read and write it; "" when
// path names nothing, the group is root's (membership of root is no advice
// to give), the group lacks read or write permission, or the system has no
// groups.
std::string ReadWriteGroupOf(const std::string& path);

// Deletes every file in folder matching mask (see FindFilesByMask); true
// when at least one was deleted. A read-only file is kept, and a failed
// deletion is skipped.
bool DeleteFilesByMask(const std::string& folder, const std::string& mask);
