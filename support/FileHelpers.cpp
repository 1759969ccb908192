/*
 * Saves whole files and handles file masks and folders on top of the file layer. SaveLinesToFile
 * joins the lines and hands them to ReplaceFileContent inside RetryFileAccess. ReplaceFileContent
 * writes through a TWholeFileWriter; when that writer cannot even be set up for lack of
 * permission, it falls back to WriteInPlace on a writable regular target. Errors travel as
 * EInOutError inside and come out as errno with a false result, and DeleteFilesByMask deletes what
 * FindFilesByMask lists.
 */
#include "support/FileHelpers.h"

#include "support/Errors.h"
#include "support/FileDescriptor.h"
#include "support/FileRetry.h"
#include "support/WholeFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <fcntl.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <grp.h>

namespace {

// WriteAll for the routines here that answer with errno.
bool TryWriteAll(int fd, std::string_view content, const std::string& fileName)
{
    try {
        WriteAll(fd, content, fileName);
        return true;
    } catch (const EInOutError& error) {
        errno = error.ErrorCode();
        return false;
    }
}

// For a writable file whose folder refuses new entries. The file is only
// truncated after the new content is in, so a shorter new content cannot
// leave stale bytes behind.
bool WriteInPlace(const std::string& target, std::string_view content)
{
    // Example: an old content of 100 bytes replaced by 60 is written over the first 60 bytes, then
    // truncated to 60, so the last 40 do not survive; fsync and the checked close turn a delayed
    // disk error into a failure.
    TFileDescriptor file = OpenExistingForWriting(target);
    if (!file.IsOpen() || !TryWriteAll(file.Get(), content, target))
        return false;
    if (!TruncateFile(file.Get(), content.size()) || ::fsync(file.Get()) != 0)
        return false;
    return file.Close();
}

} // namespace

bool ReplaceFileContent(const std::string& fileName, std::string_view content)
{
    // The optional lets construction failures, which may take the in-place route, be caught apart
    // from failures of Write and Commit, which may not.
    std::optional<TWholeFileWriter> writer;
    try {
        writer.emplace(fileName);
    } catch (const EInOutError& error) {
        // The fallback needs a permission error from the writer, a regular file at the link's
        // target and write permission on that file; anything else reports the writer's own error.
        const std::string target = ResolveLinkTarget(fileName);
        struct stat existing {};
        if ((error.ErrorCode() == EACCES || error.ErrorCode() == EPERM)
            && ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
            && ::access(target.c_str(), W_OK) == 0)
            return WriteInPlace(target, content);
        errno = error.ErrorCode();
        return false;
    }
    try {
        writer->Write(content);
        writer->Commit();
    } catch (const EInOutError& error) {
        errno = error.ErrorCode();
        return false;
    }
    return true;
}

bool SaveLinesToFile(const std::string& fileName, const TStringList& lines)
{
    const std::string text = JoinStrings(lines, "\r\n");
    // The caller may tell the user why the last attempt failed: the waits
    // between attempts may change errno.
    int failure = 0;
    const bool saved = RetryFileAccess([&] {
        if (ReplaceFileContent(fileName, text))
            return true;
        failure = errno;
        return false;
    });
    if (!saved)
        errno = failure;
    return saved;
}

TStringList FindFilesByMask(const std::string& mask, int attributes)
{
    TStringList names;
    if (attributes != 0)
        return names;
    const std::string folder = FolderOf(mask);
    const std::string pattern = NameOf(mask);
    if (pattern.empty())
        return names;

    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // The leading-dot test also drops the "." and ".." entries.
        if (name[0] == '.')
            continue;
        // Masks come from the Windows world, where a backslash is no escape.
        if (::fnmatch(pattern.c_str(), name, FNM_NOESCAPE) != 0)
            continue;
        bool regular = entry->d_type == DT_REG;
        // When readdir cannot tell the type, or the entry is a symbolic link, fstatat without
        // AT_SYMLINK_NOFOLLOW follows it, so a link to an ordinary file is listed and a dangling
        // one is not.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {};
            regular = ::fstatat(::dirfd(dir), name, &info, 0) == 0 && S_ISREG(info.st_mode);
        }
        if (regular)
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

bool ForceDirectories(const std::string& folder)
{
    if (folder.empty())
        return true;
    std::error_code error;
    // The creation error is ignored; the folder counts as made when it is a directory afterwards,
    // including when it already existed.
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
}

std::string ReadWriteGroupOf(const std::string& path)
{
#ifdef _WIN32
    (void)path;
    return {};
#else
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return {};
    constexpr mode_t GroupReadWrite = S_IRGRP | S_IWGRP;
    // Both group bits must be set: a group that may only read gives "".
    if (info.st_gid == 0 || (info.st_mode & GroupReadWrite) != GroupReadWrite)
        return {};
    const group* owner = ::getgrgid(info.st_gid);
    if (owner == nullptr || owner->gr_name == nullptr)
        return {};
    // getgrgid returns storage a later call may overwrite; the name is copied into the returned
    // string here.
    return owner->gr_name;
#endif
}

bool DeleteFilesByMask(const std::string& folder, const std::string& mask)
{
    bool deleted = false;
    for (const std::string& name : FindFilesByMask(JoinPath(folder, mask), 0)) {
        const std::string path = JoinPath(folder, name);
        // A read-only file is one the user chose to keep.
        if (::access(path.c_str(), W_OK) != 0)
            continue;
        if (::unlink(path.c_str()) == 0)
            deleted = true;
    }
    return deleted;
}
