#pragma once

// A file opened for reading only, closed on every way out.

#include <fcntl.h>
#include <string>
#include <unistd.h>

class TReadOnlyFile {
public:
    explicit TReadOnlyFile(const std::string& fileName)
        // Non-blocking so that a FIFO without a writer cannot hang the open;
        // it changes nothing for regular files.
        : FFd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
    }
    ~TReadOnlyFile()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TReadOnlyFile(const TReadOnlyFile&) = delete;
    TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

    // The descriptor; negative when the open failed.
    int Get() const { return FFd; }

private:
    int FFd;
};
