#pragma once

// A piece of a test run in a child process, for faults that must not reach
// the test process itself (another user, a file-size limit).

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// Runs prepare, then body, in a child process, and returns what body
// returned, 0 to 255; 255 when prepare failed; -1 when the child could not
// start or did not end normally.
inline int RunInChild(const std::function<bool()>& prepare, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (!prepare())
            ::_exit(255);
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
