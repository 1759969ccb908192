#pragma once

// Reading text files line by line, with the file routines' retries: CR LF,
// a lone CR and a lone LF each end a line.

#include "support/FileRetry.h"
#include "support/TextHelpers.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Bytes read between two progress reports of a long read.
constexpr std::uint64_t FileProgressStep = std::uint64_t{4} << 20;

struct TFileLineCallbacks {
    // Every line, in file order, without its line break.
    std::function<void(std::string_view line)> OnLine;
    // A read attempt failed part-way; lines already delivered are void and
    // the next attempt starts again from the first line. May be empty.
    std::function<void()> OnRestart;
    // Bytes consumed so far and the size of the file when it was opened,
    // called every FileProgressStep bytes and at the end. May be empty.
    std::function<void(std::uint64_t done, std::uint64_t total)> OnProgress;
};

// Streams the lines of a file with the rules of LoadLinesFromFile (CR LF,
// a lone CR and a lone LF each end a line; a break at the very end adds no
// line) without holding the whole file. Up to FileAccessAttempts attempts,
// FileRetryDelayMs apart with messages processed. Returns false when the
// file does not exist or every attempt failed. Exceptions thrown by the
// callbacks end the read and propagate; they are not retried.
bool ForEachFileLine(const std::string& fileName, const TFileLineCallbacks& callbacks);

// False only when the path names nothing at all (no such file or folder);
// any other refusal may pass, so readers go through their retries.
bool PathMayExist(const std::string& fileName);

// The lines of a file; an empty list when it is missing or stays unreadable.
TStringList LoadLinesFromFile(const std::string& fileName);

// Why the file cannot be opened for reading, as an errno value (ENOENT when
// nothing has that name, EACCES, ELOOP ..., EISDIR for a folder); 0 when
// it can.
int FileReadError(const std::string& fileName);
