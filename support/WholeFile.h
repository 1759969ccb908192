#pragma once

// Output files written whole or not at all. Every file the program writes
// for the user (table CSV, raw exports, PDF, PNG) goes through
// TWholeFileWriter: the text goes to a hidden temporary file in the
// target's folder, and only when every write, the flush to disk and the
// close have succeeded is it renamed over the target. On any failure the
// temporary file is removed and an existing target keeps its old content.

#include "support/Errors.h"
#include "support/FileDescriptor.h"

#include <optional>
#include <string>
#include <string_view>

class TWholeFileWriter {
public:
    // Starts writing fileName. Raises EInOutError "Cannot create <file>:
    // <why>" when no temporary file can be made beside it (a missing or
    // read-only folder), when fileName is a folder, or when an existing
    // target is read-only. A symbolic link is followed. A device or pipe is
    // written directly, as it has no content to keep.
    explicit TWholeFileWriter(std::string fileName);
    // Removes the temporary file unless Commit succeeded.
    ~TWholeFileWriter();
    TWholeFileWriter(const TWholeFileWriter&) = delete;
    TWholeFileWriter& operator=(const TWholeFileWriter&) = delete;

    const std::string& FileName() const { return FFileName; }

    // Raises EInOutError "Cannot write <file>: <why>".
    void Write(std::string_view text);
    // The same, as a result: false with errno set.
    bool TryWrite(std::string_view text);

    // Closes the temporary file, keeping it, so that a writer of many files
    // holds few descriptors; the next write opens it again.
    void Suspend();

    // Flushes to disk, takes over the old file's permission bits and owner,
    // closes and renames into place. Raises EInOutError "Cannot write
    // <file>: <why>"; the temporary file is then gone and the old file is
    // as it was.
    void Commit();
    bool Committed() const { return FCommitted; }

    // Throws away what was written; the old file stays.
    void Discard();

private:
    bool IsOpen() const { return FFile && FFile->IsOpen(); }
    [[noreturn]] void Fail(const char* what, int code);

    std::string FFileName;
    std::string FTarget;
    std::string FTemporary;
    std::optional<TFileDescriptor> FFile;
    bool FDirect = false;
    bool FCommitted = false;
    bool FHaveExisting = false;
    unsigned FMode = 0;
    unsigned FOwner = 0;
    unsigned FGroup = 0;
};

// The file a path finally names, so that replacing a symbolic link's target
// keeps the link.
std::string ResolveLinkTarget(const std::string& fileName);

// Writes content to fileName whole or not at all (see TWholeFileWriter).
// Raises EInOutError naming the file and the cause.
void WriteWholeFile(const std::string& fileName, std::string_view content);

// Whether two paths name the same file (the same device and inode),
// whatever the spelling: links, "..", another name of a hard link. False
// when either does not exist.
bool IsSameFile(const std::string& a, const std::string& b);

// The name by which commands call standard input.
constexpr const char* StandardInputName = "-";

// An output aimed at a file that is read to make it (the record file, the
// settings file, the survey details), which it would destroy.
class EInputFileTarget : public EInOutError {
public:
    // what: "the record file", "the settings file", ...
    EInputFileTarget(const std::string& target, const std::string& what, const std::string& input);
    // "it is the record file <input>"
    const std::string& Reason() const { return FReason; }

private:
    std::string FReason;
};

// Raises EInputFileTarget ("Cannot write <target>: it is <what> <input>,
// which is kept as it is") when target is the file input: the same device
// and inode, whatever the spelling. input "-" (StandardInputName) is the
// file standard input was redirected from.
void RefuseInputTarget(const std::string& target, const std::string& input, const std::string& what);
// The same for standard output (target named "standard output"): a
// regular file that is the input, as after "command FILE >> FILE".
void RefuseInputAsStandardOutput(const std::string& input, const std::string& what);
// The same for the record file.
void RefuseRecordFileTarget(const std::string& target, const std::string& recordFile);

// Why a file could not be written, for "could not write <file>: <why>":
// that it is an input (the record file...), or the system's text for the
// error.
std::string WriteFailureReason(const EInOutError& error);

// Whether a new file can be created in folder, found by creating one: the
// permission bits alone do not tell (root, read-only mounts, full quotas).
bool FolderTakesNewFiles(const std::string& folder);
