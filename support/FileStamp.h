#pragma once

// A cheap look at a file that tells whether it may have changed since the
// last look, without reading it: for following a file that is written to.

#include <cstdint>
#include <string>

struct TFileStamp {
    bool Exists = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    // Last modification, nanoseconds since 1970.
    std::int64_t ModifiedNs = 0;

    bool operator==(const TFileStamp&) const = default;
};

// The stamp of fileName now; Exists false when it cannot be looked at.
TFileStamp ReadFileStamp(const std::string& fileName);
