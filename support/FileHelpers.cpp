#include "support/KestrixBasicLibrary.h"

#include "support/Errors.h"
#include "support/FileDescriptor.h"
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

namespace {

// For a writable file whose folder refuses new entries. The file is only
// truncated after the new content is in, so a shorter new content cannot
// leave stale bytes behind.
bool WriteInPlace(const std::string& target, std::string_view content)
{
    // Non-blocking open: a pipe nobody reads fails at once instead of
    // hanging the window.
    TFileDescriptor file(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen())
        return false;
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return false;
    if (!WriteAll(file.Get(), content))
        return false;
    if (::ftruncate(file.Get(), static_cast<off_t>(content.size())) != 0
        || ::fsync(file.Get()) != 0)
        return false;
    return file.Close();
}

} // namespace

bool TFileDescriptor::Close()
{
    if (FFd < 0)
        return true;
    const int saved = errno;
    const bool ok = ::close(FFd) == 0;
    FFd = -1;
    if (ok)
        errno = saved;
    return ok;
}

bool WriteAll(int fd, std::string_view content)
{
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ReadAll(int fd, std::string& content)
{
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

bool ReplaceFileContent(const std::string& fileName, std::string_view content)
{
    std::optional<TWholeFileWriter> writer;
    try {
        writer.emplace(fileName);
    } catch (const EInOutError& error) {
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
    for (int attempt = 0; attempt < FileAccessAttempts; ++attempt) {
        if (ReplaceFileContent(fileName, text))
            return true;
        // The caller may tell the user why the last attempt failed.
        const int failure = errno;
        WaitProcessingMessages(FileRetryDelayMs);
        errno = failure;
    }
    return false;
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
