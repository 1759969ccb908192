/*
 * Wraps the POSIX file calls. Each opener returns a TFileDescriptor that owns the descriptor and
 * closes it when dropped, and every open here uses O_CLOEXEC so programs started through exec do
 * not inherit it. The read and write loops repeat calls interrupted by a signal (EINTR) and
 * continue after partial transfers. Routines returning bool leave errno for the caller, while
 * ReadAt and WriteAll throw EInOutError.
 */
#include "support/FileDescriptor.h"

#include "support/Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TFileDescriptor& TFileDescriptor::operator=(TFileDescriptor&& other) noexcept
{
    // Without the self check the descriptor would be closed and then kept; otherwise the old one
    // is closed first and other is emptied, so exactly one object closes the taken descriptor.
    if (this != &other) {
        Close();
        FFd = other.FFd;
        other.FFd = -1;
    }
    return *this;
}

bool TFileDescriptor::Close()
{
    if (FFd < 0)
        return true;
    // errno is restored after a successful close, so a destructor running while an earlier failure
    // is reported keeps that failure's errno; after a failed close errno tells why. FFd is cleared
    // either way, so the descriptor is never closed twice.
    const int saved = errno;
    const bool ok = ::close(FFd) == 0;
    FFd = -1;
    if (ok)
        errno = saved;
    return ok;
}

TFileDescriptor OpenForReading(const std::string& fileName)
{
    return TFileDescriptor(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

TFileDescriptor OpenExistingForWriting(const std::string& fileName)
{
    TFileDescriptor file(::open(fileName.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen())
        return file;
    // O_NONBLOCK served only the open; clearing it makes later writes wait instead of failing with
    // EAGAIN. If this fails, file is closed on return and Close keeps fcntl's errno.
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return TFileDescriptor();
    return file;
}

TFileDescriptor CreateNewFile(const std::string& fileName)
{
    return TFileDescriptor(
        ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
}

TFileDescriptor OpenForAppending(const std::string& fileName, bool& created)
{
    created = false;
    const auto openExisting = [&fileName] {
        const int fd = ::open(fileName.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
        if (fd >= 0 || errno != EACCES)
            return fd;
        return ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    };
    int fd = openExisting();
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL makes created true only for the call that made the file; if another creator wins
        // the race, EEXIST follows and the existing file is opened instead.
        fd = ::open(fileName.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            created = true;
        else if (errno == EEXIST) // someone created it in between
            fd = openExisting();
    }
    return TFileDescriptor(fd);
}

std::size_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset)
{
    char* data = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // pread leaves the file offset alone; each retry reads at offset plus the bytes already
        // in, so a short read resumes where it stopped.
        const ssize_t got = ::pread(fd, data + done, size - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            throw EInOutError("Cannot read at offset " + std::to_string(offset + static_cast<std::int64_t>(done))
                                  + ": " + SystemErrorText(code),
                              code);
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool ReadAll(int fd, std::string& content)
{
    return ReadAll(fd, content, static_cast<std::size_t>(-1));
}

bool ReadAll(int fd, std::string& content, std::size_t limit)
{
    char buffer[16384];
    const std::size_t start = content.size();
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        // Only bytes appended by this call count: with limit 100, reads of 60 and then 50 fail at
        // the second with EFBIG, and the first 60 stay appended.
        if (static_cast<std::size_t>(got) > limit - (content.size() - start)) {
            errno = EFBIG;
            return false;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

void WriteAll(int fd, std::string_view content, const std::string& fileName)
{
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            RaiseFileError("Cannot write", fileName, written < 0 ? errno : ENOSPC);
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

bool DescribeOpenFile(int fd, TOpenFileInfo& info)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return false;
    info.Regular = S_ISREG(status.st_mode);
    info.Directory = S_ISDIR(status.st_mode);
    info.Device = static_cast<std::uint64_t>(status.st_dev);
    info.Inode = static_cast<std::uint64_t>(status.st_ino);
    info.Size = info.Regular ? static_cast<std::uint64_t>(status.st_size) : 0;
    return true;
}

void AdviseSequentialRead([[maybe_unused]] int fd)
{
#if defined(POSIX_FADV_SEQUENTIAL)
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

bool TruncateFile(int fd, std::uint64_t size)
{
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool RemoveFile(const std::string& fileName)
{
    return ::unlink(fileName.c_str()) == 0;
}

bool MayWrite(const std::string& path)
{
    // access judges by the real user and group IDs, not the effective ones.
    return ::access(path.c_str(), W_OK) == 0;
}
