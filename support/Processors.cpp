/*
 * Counts the processors in this process's affinity mask, giving 1 when the query fails or the
 * count is not positive.
 */
#include "support/Processors.h"

#include <sched.h>

unsigned UsableProcessorCount()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 1;
    const int count = CPU_COUNT(&cpus);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}
