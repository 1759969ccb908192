#pragma once

// What the system allows this process: the processors it may run on and
// the files it may hold open.

#include <cstddef>

// How many processors this process may run on: the system's affinity mask,
// which a user can narrow (taskset) and which a container may set. 1 when
// the system cannot tell.
unsigned UsableProcessorCount();

// How many files this process may hold open at once; fallback when there
// is no limit or the system cannot tell.
std::size_t OpenFileLimit(std::size_t fallback);
