#include "support/WholeFile.h"

#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// A new, hidden name in the target's folder; hidden so that a left-over
// after a crash never shows up in a file search.
TFileDescriptor CreateTemporary(const std::string& target, std::string& temporaryName)
{
    static unsigned counter = 0;
    // Cut long names so that the suffix still fits the file system's limit.
    const std::string stem = FolderOf(target) + "." + NameOf(target).substr(0, 200) + ".";
    for (int tries = 0; tries < 100; ++tries) {
        temporaryName = stem + std::to_string(::getpid()) + "-" + std::to_string(++counter)
                        + ".tmp";
        TFileDescriptor file = CreateNewFile(temporaryName);
        if (file.IsOpen() || errno != EEXIST)
            return file;
    }
    return TFileDescriptor();
}

} // namespace

std::string ResolveLinkTarget(const std::string& fileName)
{
    struct stat linkInfo {};
    if (::lstat(fileName.c_str(), &linkInfo) != 0 || !S_ISLNK(linkInfo.st_mode))
        return fileName;
    char resolved[PATH_MAX];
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
        FMode = existing.st_mode & 07777;
        FOwner = existing.st_uid;
        FGroup = existing.st_gid;
    }
    FFile.emplace(CreateTemporary(FTarget, FTemporary));
    if (!IsOpen()) {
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
    if (FCommitted || (!IsOpen() && FTemporary.empty())) {
        errno = EBADF;
        return false;
    }
    if (!IsOpen()) {
        FFile.emplace(::open(FTemporary.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
        if (!IsOpen())
            return false;
    }
    try {
        WriteAll(FFile->Get(), text, FTemporary.empty() ? FFileName : FTemporary);
    } catch (const EInOutError& error) {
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
    ok = FFile->Close() && ok;
    ok = ok && ::rename(FTemporary.c_str(), FTarget.c_str()) == 0;
    if (!ok) {
        const int code = errno;
        Discard();
        Fail("Cannot write", code);
    }
    FTemporary.clear();
    FCommitted = true;
}

void TWholeFileWriter::Discard()
{
    const int saved = errno;
    if (FFile)
        FFile->Close();
    if (!FCommitted && !FTemporary.empty())
        RemoveFile(FTemporary);
    FTemporary.clear();
    errno = saved;
}

void WriteWholeFile(const std::string& fileName, std::string_view content)
{
    TWholeFileWriter writer(fileName);
    writer.Write(content);
    writer.Commit();
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    if (a.empty() || b.empty() || ::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

ERecordFileTarget::ERecordFileTarget(const std::string& target, const std::string& recordFile)
    : EInOutError("Cannot write " + target + ": it is the record file " + recordFile
                      + ", which is kept as it is",
                  EEXIST),
      FRecordFile(recordFile)
{
}

void RefuseRecordFileTarget(const std::string& target, const std::string& recordFile)
{
    if (IsSameFile(target, recordFile))
        throw ERecordFileTarget(target, recordFile);
}

std::string WriteFailureReason(const EInOutError& error)
{
    if (const auto* record = dynamic_cast<const ERecordFileTarget*>(&error))
        return "it is the record file " + record->RecordFile();
    return std::strerror(error.ErrorCode());
}

bool FolderTakesNewFiles(const std::string& folder)
{
    std::string probe;
    TFileDescriptor file = CreateTemporary(JoinPath(folder, "export-probe"), probe);
    if (!file.IsOpen())
        return false;
    file.Close();
    RemoveFile(probe);
    return true;
}
