#pragma once

// What the programs say of a record file they cannot read, in one place:
// the report window, the exports and telmora-cli take their words here.

#include <string>

// The report's words.
inline constexpr const char* RecordFileNotFoundText = "The record file was not found";
inline constexpr const char* RecordFileUnreadableText = "The record file could not be read";

// The report's words for error, a FileReadError that is not 0: not found,
// or could not be read with the system's reason ("...: Is a directory").
std::string RecordFileReadProblem(int error);

// What the report says of fileName when no record line of it was read:
// why (as RecordFileReadProblem, or RecordFileUnreadableText for a file
// that reads but is no regular file or holds no record line), or nothing
// for an empty file.
std::string NoRecordsReadProblem(const std::string& fileName);

// telmora-cli's shorter words for error, which follow "FILE: ": "no such
// file", "is a folder, not a record file", or the system's reason.
std::string RecordFileReadReason(int error);
