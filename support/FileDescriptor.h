#pragma once

// The file layer: the one place where the program opens, reads, writes,
// examines and closes files through the operating system. Everything above
// support/ goes through these (and the routines of FileHelpers.h,
// FileLines.h, IniFiles.h and FileStamp.h built on them), so that a fix to
// file safety lands everywhere at once and a port to another system
// touches support/ alone.
//
// Failures: the routines that return bool (or a descriptor that is not
// open) leave errno telling why; WriteAll and ReadAt raise EInOutError.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Owns a descriptor and closes it on every way out, keeping the errno of
// the failure that led there.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd = -1) : FFd(fd) {}
    ~TFileDescriptor() { Close(); }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    TFileDescriptor(TFileDescriptor&& other) noexcept : FFd(other.FFd) { other.FFd = -1; }
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept;

    int Get() const { return FFd; }
    bool IsOpen() const { return FFd >= 0; }
    // close() itself can report a delayed write error, so callers that care
    // check the result. errno is kept when the close succeeds.
    bool Close();

private:
    int FFd;
};

// ------------------------------------------------------------ opening ----

// For reading only. Non-blocking, so that a FIFO without a writer cannot
// hang the open; that changes nothing for regular files.
TFileDescriptor OpenForReading(const std::string& fileName);

// An existing file (or device, or pipe) for writing in place, without
// creating or truncating it. A pipe nobody reads fails at once instead of
// hanging; once open, writes block as usual.
TFileDescriptor OpenExistingForWriting(const std::string& fileName);

// A file that must not exist yet, for writing; fails with EEXIST when it
// does. New files get the permission bits the umask leaves of 0666.
TFileDescriptor CreateNewFile(const std::string& fileName);

// For appending, creating the file when it is missing; created tells
// whether this call made it. Opened for reading as well where allowed (a
// file that may only be written is still appended to), so that the end of
// the file can be looked at.
TFileDescriptor OpenForAppending(const std::string& fileName, bool& created);

// ------------------------------------------------------ reading, writing ----

// Reads up to `size` bytes at `offset`, retrying on EINTR and short reads until
// `size` bytes or the end of the file; returns the bytes read; raises on failure.
std::size_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset);

// Appends everything that can still be read from fd to content. False with
// errno set on a read error.
bool ReadAll(int fd, std::string& content);
// The same for a file that must be small: false with errno EFBIG as soon
// as it gives more than limit bytes (a device such as /dev/zero is never
// read without end).
bool ReadAll(int fd, std::string& content, std::size_t limit);

// Writes all of content, going on after interrupted and partial writes.
// Raises EInOutError "Cannot write <fileName>: <cause>"; a device that
// takes nothing more counts as full (ENOSPC). Part of the content may have
// been written when it raises. Nothing to write is no failure.
void WriteAll(int fd, std::string_view content, const std::string& fileName);

// ---------------------------------------------------------- open files ----

// What the system says of an open file.
struct TOpenFileInfo {
    bool Regular = false;
    bool Directory = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    // Bytes in a regular file; 0 for anything else.
    std::uint64_t Size = 0;
};
// False with errno set when the system cannot tell.
bool DescribeOpenFile(int fd, TOpenFileInfo& info);

// A hint that fd will be read from start to end.
void AdviseSequentialRead(int fd);

// Cuts or extends a regular file to size bytes.
bool TruncateFile(int fd, std::uint64_t size);

// Removes the name from its folder.
bool RemoveFile(const std::string& fileName);

// Whether this process may write to the file (or into the folder) by its
// permissions, as the system judges them now.
bool MayWrite(const std::string& path);
