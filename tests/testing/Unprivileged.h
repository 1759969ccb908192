#pragma once

// Permission faults cannot be shown as root, who may read and write every
// file. These run a piece of a test, or a program, as the unprivileged user
// nobody (65534) when the tests run as root, and as the current user
// otherwise.

#include "testing/ChildProcess.h"

#include <functional>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

constexpr uid_t UnprivilegedUser = 65534;

// Runs body in a child process (as nobody when root) and returns what body
// returned, 0 to 255; -1 when the child could not run or did not end
// normally. The body must not touch state the test relies on afterwards.
inline int RunUnprivileged(const std::function<int()>& body)
{
    return RunInChild(
        [] {
            return ::geteuid() != 0
                   || (::setgroups(0, nullptr) == 0
                       && ::setresgid(UnprivilegedUser, UnprivilegedUser, UnprivilegedUser) == 0
                       && ::setresuid(UnprivilegedUser, UnprivilegedUser, UnprivilegedUser) == 0);
        },
        body);
}

// The program and its first arguments that run a command as nobody when
// root ("setpriv ..."); empty otherwise. The command's own words follow.
inline std::vector<std::string> UnprivilegedCommand()
{
    if (::geteuid() != 0)
        return {};
    return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}
