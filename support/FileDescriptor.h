#pragma once

// The one place where the core opens, reads, writes and closes file
// descriptors by hand: the file helpers, line reading, the settings layer
// and the record writer all go through these, so that a fix to file safety
// lands everywhere at once.

#include "support/Errors.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unistd.h>

// Owns a descriptor and closes it on every way out, keeping the errno of
// the failure that led there.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd = -1) : FFd(fd) {}
    ~TFileDescriptor() { Close(); }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return FFd; }
    bool IsOpen() const { return FFd >= 0; }
    // close() itself can report a delayed write error, so callers that care
    // check the result. errno is kept when the close succeeds.
    bool Close();

private:
    int FFd;
};

// Writes all of content, going on after interrupted and partial writes.
// False with errno set on failure (a device that takes nothing gives
// ENOSPC); part of the content may then have been written.
bool WriteAll(int fd, std::string_view content);

// Appends everything that can be read from fd to content. False with errno
// set on a read error.
bool ReadAll(int fd, std::string& content);

// Reads up to `size` bytes at `offset`, retrying on EINTR and short reads until
// `size` bytes or the end of the file; returns the bytes read; raises on failure.
inline std::size_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset)
{
    auto* const bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes + done, size - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            throw EInOutError("Read failed: " + SystemErrorText(code), code);
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}
