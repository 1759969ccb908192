#pragma once

// The record loader's own parts behind its public face
// (analysis/RecordLoading.h): the state it keeps between loads.

#include "analysis/GapSettings.h"
#include "analysis/RecordLoading.h"
#include "analysis/SensorSummaries.h"
#include "analysis/loader/LineScan.h"
#include "analysis/loader/LoadSinks.h"
#include "analysis/loader/SummaryTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace loader {

// The cheap check that a file was only appended to hashes this much before
// the kept position.
constexpr std::uint64_t CheckBytes = 64 * 1024;
// FNV-1a over [from, to) of the file; false when it cannot be read.
bool HashFileBytes(int fd, std::uint64_t from, std::uint64_t to, std::uint64_t& hash);

// The state of a TRecordLoader (analysis/RecordLoading.h). The table a load
// writes at every line starts a cache line pair of its own: a second
// thread reading anything that shared one with it would stall both.
struct alignas(128) TLoadState {
    TSummaryTable Table;
    TLastLineUndo LastLineUndo;
};

} // namespace loader
