#pragma once

// A file system that takes only part of a file: body runs in a child process
// whose files cannot grow past limitBytes, with SIGXFSZ ignored so that a
// write past the limit fails with EFBIG, as on a full disk, instead of
// ending the process.

#include "testing/ChildProcess.h"

#include <csignal>
#include <cstddef>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// What body returned, 0 to 255; -1 when the child did not end normally.
inline int RunWithFileSizeLimit(rlim_t limitBytes, const std::function<int()>& body)
{
    return RunInChild(
        [limitBytes] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{limitBytes, limitBytes};
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        body);
}

// The same fault in this process, for tests that cannot run in a child:
// while it lives, no file this process writes may grow beyond a given size:
// a write past it fails with EFBIG (the signal the system would send is
// ignored meanwhile). Only the soft limit is lowered, and the limit and the
// signal's handling are put back when it goes.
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
