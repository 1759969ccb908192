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
