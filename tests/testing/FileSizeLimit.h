#pragma once

// A file system that takes only part of a file: body runs in a child process
// whose files cannot grow past limitBytes, with SIGXFSZ ignored so that a
// write past the limit fails with EFBIG, as on a full disk, instead of
// ending the process.

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// What body returned, 0 to 255; -1 when the child did not end normally.
inline int RunWithFileSizeLimit(rlim_t limitBytes, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(255);
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The same fault in this process, for tests of windows that cannot run in a
// child: files cannot grow past limitBytes, and SIGXFSZ is ignored, until
// the object goes. Only the soft limit is lowered, so it can be put back.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t limitBytes)
    {
        FSet = ::getrlimit(RLIMIT_FSIZE, &FSaved) == 0;
        FHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = FSaved;
        limited.rlim_cur = limitBytes;
        FSet = FSet && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~TFileSizeLimit()
    {
        if (FSet)
            ::setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool IsSet() const { return FSet; }

private:
    rlimit FSaved{};
    void (*FHandler)(int) = SIG_DFL;
    bool FSet = false;
};
