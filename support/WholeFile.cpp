/*
 * Writes output files whole: text goes to a temporary file beside the resolved target, and Commit
 * syncs it, restores the old file's mode and owner, and renames it into place. Devices and pipes
 * are written directly through one descriptor instead. FTemporary, FDirect and FCommitted together
 * decide what Write, Suspend, Commit and Discard may still do. Calls go in this order: construct,
 * then Write or TryWrite (with Suspend between writes if needed), then Commit, with Discard or the
 * destructor dropping uncommitted text. The file also refuses outputs that are the same file as an
 * input, and probes folders for writability.
 */
#include "support/WholeFile.h"

#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "support/TemporaryFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

std::string ResolveLinkTarget(const std::string& fileName)
{
    struct stat linkInfo {};
    // Only a symbolic link is resolved. lstat does not follow it, so any other path comes back
    // unchanged.
    if (::lstat(fileName.c_str(), &linkInfo) != 0 || !S_ISLNK(linkInfo.st_mode))
        return fileName;
    char resolved[PATH_MAX];
    // realpath gives the final file, so the rename replaces that file and leaves the link in
    // place.
    if (::realpath(fileName.c_str(), resolved) == nullptr)
        return fileName; // A dangling link: the file is created at the link's place.
    return resolved;
}

TWholeFileWriter::TWholeFileWriter(std::string fileName)
    : FFileName(std::move(fileName))
{
    if (FFileName.empty())
        Fail("Cannot create", ENOENT);
    FTarget = ResolveLinkTarget(FFileName);
    struct stat existing {};
    // A missing target skips the checks and goes straight to creating a temporary file.
    if (::stat(FTarget.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            Fail("Cannot create", EISDIR);
        if (!S_ISREG(existing.st_mode)) {
            // Renaming over a device would replace the device node itself.
            FDirect = true;
            FFile.emplace(OpenExistingForWriting(FTarget));
            if (!FFile->IsOpen())
                Fail("Cannot create", errno);
            return;
        }
        // Renaming over a read-only file would succeed; the user made it
        // read-only to keep it.
        if (!MayWrite(FTarget))
            Fail("Cannot create", errno);
        FHaveExisting = true;
        // The mask keeps the permission bits and the setuid, setgid and sticky bits, and drops the
        // file type. Commit applies the result to the new file.
        FMode = existing.st_mode & 07777;
        FOwner = existing.st_uid;
        FGroup = existing.st_gid;
    }
    FFile.emplace(CreateTemporaryBeside(FTarget, FTemporary));
    if (!IsOpen()) {
        // errno is taken before the other steps so that Fail reports why the creation failed.
        const int code = errno;
        FTemporary.clear();
        Fail("Cannot create", code);
    }
}

TWholeFileWriter::~TWholeFileWriter()
{
    Discard();
}

void TWholeFileWriter::Fail(const char* what, int code)
{
    RaiseFileError(what, FFileName, code);
}

bool TWholeFileWriter::TryWrite(std::string_view text)
{
    // Writing fails after Commit, and also when no descriptor is open and there is no temporary
    // file to reopen.
    if (FCommitted || (!IsOpen() && FTemporary.empty())) {
        errno = EBADF;
        return false;
    }
    if (!IsOpen()) {
        // O_APPEND puts text written after a Suspend behind what was already there.
        FFile.emplace(::open(FTemporary.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
        if (!IsOpen())
            return false;
    }
    try {
        WriteAll(FFile->Get(), text, FTemporary.empty() ? FFileName : FTemporary);
    } catch (const EInOutError& error) {
        // The exception becomes an errno result, so TryWrite never throws for an I/O failure.
        errno = error.ErrorCode();
        return false;
    }
    return true;
}

void TWholeFileWriter::Write(std::string_view text)
{
    if (!TryWrite(text))
        Fail("Cannot write", errno);
}

void TWholeFileWriter::Suspend()
{
    // A direct writer keeps its descriptor open, because it has no temporary file to reopen by
    // name.
    if (FDirect || !IsOpen())
        return;
    if (!FFile->Close())
        Fail("Cannot write", errno);
}

void TWholeFileWriter::Commit()
{
    if (FCommitted)
        return;
    if (FDirect) {
        if (IsOpen() && !FFile->Close())
            Fail("Cannot write", errno);
        FCommitted = true;
        return;
    }
    if (!IsOpen())
        FFile.emplace(::open(FTemporary.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    bool ok = IsOpen();
    // Only a writer that replaces an existing file takes over its owner and mode. A new file keeps
    // the mode it was created with.
    if (ok && FHaveExisting) {
        // Best effort: only root may hand a file to another owner, and the
        // new file is usable without it.
        if (FOwner != ::geteuid() || FGroup != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(FFile->Get(), FOwner, FGroup);
        }
        ok = ::fchmod(FFile->Get(), static_cast<mode_t>(FMode)) == 0;
    }
    // On disk before the rename, so that a power cut cannot leave an empty
    // file under the old name.
    ok = ok && ::fsync(FFile->Get()) == 0;
    // Close runs even when an earlier step failed, so the descriptor is never left open. A failed
    // close still stops the rename.
    ok = FFile->Close() && ok;
    ok = ok && ::rename(FTemporary.c_str(), FTarget.c_str()) == 0;
    if (!ok) {
        // The failing step's errno is kept while Discard removes the temporary file, so the old
        // target stays as it was.
        const int code = errno;
        Discard();
        Fail("Cannot write", code);
    }
    // After the rename, the temporary name no longer exists. Setting FCommitted stops later
    // Discard calls from touching the target.
    ForgetTemporaryFile(FTemporary);
    FTemporary.clear();
    FCommitted = true;
}

void TWholeFileWriter::Discard()
{
    // errno is saved and restored, so Discard inside Commit's failure path or the destructor
    // leaves the caller's error code alone.
    const int saved = errno;
    if (FFile)
        FFile->Close();
    if (!FCommitted && !FTemporary.empty()) {
        RemoveFile(FTemporary);
        ForgetTemporaryFile(FTemporary);
    }
    FTemporary.clear();
    errno = saved;
}

void WriteWholeFile(const std::string& fileName, std::string_view content)
{
    // If Write or Commit throws, the destructor discards the temporary file.
    TWholeFileWriter writer(fileName);
    writer.Write(content);
    writer.Commit();
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    // stat follows links, so two spellings of one file compare equal. An empty or missing path
    // gives false.
    if (a.empty() || b.empty() || ::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

namespace {

// The device and inode of name ("-": of standard input); false when there
// is no such file.
bool FileIdentity(const std::string& name, struct stat& info)
{
    if (name == StandardInputName)
        return ::fstat(STDIN_FILENO, &info) == 0;
    return !name.empty() && ::stat(name.c_str(), &info) == 0;
}

std::string ShownInputName(const std::string& input)
{
    return input == StandardInputName ? "- (standard input)" : input;
}

} // namespace

// The full message and Reason() use the same wording. The error code is EEXIST.
EInputFileTarget::EInputFileTarget(const std::string& target, const std::string& what,
                                   const std::string& input)
    : EInOutError("Cannot write " + target + ": it is " + what + " " + ShownInputName(input)
                      + ", which is kept as it is",
                  EEXIST),
      FReason("it is " + what + " " + ShownInputName(input))
{
}

namespace {

// Raises EInputFileTarget when out, the target's identity, is the input's.
void RefuseSameFile(const struct stat& out, const std::string& target, const std::string& input,
                    const std::string& what)
{
    struct stat in {};
    // A terminal or /dev/null as both is no harm.
    if (!S_ISREG(out.st_mode) || !FileIdentity(input, in))
        return;
    // The same device and inode means the output would overwrite the input.
    if (out.st_dev == in.st_dev && out.st_ino == in.st_ino)
        throw EInputFileTarget(target, what, input);
}

} // namespace

void RefuseInputTarget(const std::string& target, const std::string& input, const std::string& what)
{
    struct stat out {};
    // A target that does not exist yet cannot be the input.
    if (!target.empty() && ::stat(target.c_str(), &out) == 0)
        RefuseSameFile(out, target, input, what);
}

void RefuseInputAsStandardOutput(const std::string& input, const std::string& what)
{
    struct stat out {};
    if (::fstat(STDOUT_FILENO, &out) == 0)
        RefuseSameFile(out, "standard output", input, what);
}

void RefuseRecordFileTarget(const std::string& target, const std::string& recordFile)
{
    RefuseInputTarget(target, recordFile, "the record file");
}

std::string WriteFailureReason(const EInOutError& error)
{
    // An input-target error explains itself. Any other error falls back to the system's text for
    // its code.
    if (const auto* input = dynamic_cast<const EInputFileTarget*>(&error))
        return input->Reason();
    return std::strerror(error.ErrorCode());
}

bool FolderTakesNewFiles(const std::string& folder)
{
    std::string probe;
    // A real file is created beside a probe name in the folder, then closed, removed and
    // forgotten, so nothing is left behind.
    TFileDescriptor file = CreateTemporaryBeside(JoinPath(folder, "export-probe"), probe);
    if (!file.IsOpen())
        return false;
    file.Close();
    RemoveFile(probe);
    ForgetTemporaryFile(probe);
    return true;
}
