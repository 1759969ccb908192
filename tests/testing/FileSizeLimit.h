#pragma once

// While it lives, no file this process writes may grow beyond a given size:
// a write past it fails with EFBIG (the signal the system would send is
// ignored meanwhile), as on a file system with a quota. The limit and the
// signal's handling are put back when it goes.

#include <csignal>
#include <cstddef>
#include <sys/resource.h>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(std::size_t bytes)
    {
        if (::getrlimit(RLIMIT_FSIZE, &FSaved) != 0)
            return;
        rlimit tight = FSaved;
        tight.rlim_cur = static_cast<rlim_t>(bytes);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        FSet = ::setrlimit(RLIMIT_FSIZE, &tight) == 0;
        if (!FSet)
            std::signal(SIGXFSZ, FOldHandler);
    }
    ~TFileSizeLimit() { Lift(); }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    // Whether the limit is in force; a test asserts it before relying on it.
    bool IsSet() const { return FSet; }

    // Ends the limit before the object goes.
    void Lift()
    {
        if (!FSet)
            return;
        ::setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FOldHandler);
        FSet = false;
    }

private:
    rlimit FSaved{};
    void (*FOldHandler)(int) = SIG_DFL;
    bool FSet = false;
};
