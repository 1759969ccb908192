#include "support/FileHelpers.h"

#include "support/Errors.h"
#include "support/FileDescriptor.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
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

// The file a path finally names, so that replacing a symbolic link's target
// keeps the link.
std::string ResolveTarget(const std::string& fileName)
{
    struct stat linkInfo {};
    if (::lstat(fileName.c_str(), &linkInfo) != 0 || !S_ISLNK(linkInfo.st_mode))
        return fileName;
    char resolved[PATH_MAX];
    if (::realpath(fileName.c_str(), resolved) == nullptr)
        return fileName; // A dangling link: open() creates its target.
    return resolved;
}

// For devices and pipes, and for a writable file whose folder refuses new
// entries. The file is only truncated after the new content is in, so a
// shorter new content cannot leave stale bytes behind.
bool WriteInPlace(const std::string& target, std::string_view content, bool regular)
{
    TFileDescriptor file = OpenExistingForWriting(target);
    if (!file.IsOpen() || !TryWriteAll(file.Get(), content, target))
        return false;
    if (regular) {
        if (!TruncateFile(file.Get(), content.size())
            || ::fsync(file.Get()) != 0)
            return false;
    }
    return file.Close();
}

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

bool ReplaceFileContent(const std::string& fileName, std::string_view content)
{
    if (fileName.empty()) {
        errno = ENOENT;
        return false;
    }
    const std::string target = ResolveTarget(fileName);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) {
            errno = EISDIR;
            return false;
        }
        // Renaming over a read-only file would succeed; the user made it
        // read-only to keep it.
        if (::access(target.c_str(), W_OK) != 0)
            return false;
        // Renaming over a device would replace the device node itself.
        if (!S_ISREG(existing.st_mode))
            return WriteInPlace(target, content, false);
    }

    std::string temporaryName;
    TFileDescriptor file = CreateTemporary(target, temporaryName);
    if (!file.IsOpen()) {
        if (exists && (errno == EACCES || errno == EPERM))
            return WriteInPlace(target, content, true);
        return false;
    }
    bool ok = TryWriteAll(file.Get(), content, temporaryName);
    if (ok && exists) {
        // Best effort: only root may hand a file to another owner, and the
        // new file is usable without it.
        if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored =
                ::fchown(file.Get(), existing.st_uid, existing.st_gid);
        }
        ok = ::fchmod(file.Get(), existing.st_mode & 07777) == 0;
    }
    // On disk before the rename, so that a power cut cannot leave an empty
    // file under the old name.
    ok = ok && ::fsync(file.Get()) == 0;
    ok = file.Close() && ok;
    ok = ok && ::rename(temporaryName.c_str(), target.c_str()) == 0;
    if (!ok) {
        const int saved = errno;
        RemoveFile(temporaryName);
        errno = saved;
    }
    return ok;
}

bool SaveLinesToFile(const std::string& fileName, const TStringList& lines)
{
    const std::string text = JoinStrings(lines, "\r\n");
    return RetryFileAccess([&] { return ReplaceFileContent(fileName, text); });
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
        if (name[0] == '.')
            continue;
        // Masks come from the Windows world, where a backslash is no escape.
        if (::fnmatch(pattern.c_str(), name, FNM_NOESCAPE) != 0)
            continue;
        bool regular = entry->d_type == DT_REG;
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
    if (info.st_gid == 0 || (info.st_mode & GroupReadWrite) != GroupReadWrite)
        return {};
    const group* owner = ::getgrgid(info.st_gid);
    if (owner == nullptr || owner->gr_name == nullptr)
        return {};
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
