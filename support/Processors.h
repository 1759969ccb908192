#pragma once

// How many processors this process may run on: the system's affinity mask,
// which a user can narrow (taskset) and which a container may set. 1 when
// the system cannot tell.
unsigned UsableProcessorCount();
