/*
 * Reads the affinity mask and the open-file limit from the system, with fallbacks where it gives
 * no usable answer.
 */
#include "support/SystemLimits.h"

#include <sched.h>
#include <sys/resource.h>

unsigned UsableProcessorCount()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 1;
    const int count = CPU_COUNT(&cpus);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

std::size_t OpenFileLimit(std::size_t fallback)
{
    rlimit limit{};
    // The soft limit is returned; no limit (RLIM_INFINITY) or a failed query gives fallback.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return fallback;
    return static_cast<std::size_t>(limit.rlim_cur);
}
