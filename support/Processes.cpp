#include "support/Processes.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

int CurrentProcessId()
{
    return static_cast<int>(::getpid());
}

bool ProcessIsRunning(int processId)
{
    if (processId <= 0)
        return false;
    // Signal 0 checks without sending; a process of another user answers
    // "not permitted", which still means it is there.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}
