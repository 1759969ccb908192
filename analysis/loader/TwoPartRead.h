#pragma once

// A large read in two parts: the part after a line feed near the middle is
// summarised on a second thread into a table of its own, then merged into
// the loader's table as if its lines had followed one by one.

#include "analysis/GapSettings.h"
#include "analysis/SensorSummaries.h"
#include "analysis/loader/LineScan.h"
#include "analysis/loader/LoadSinks.h"
#include "analysis/loader/SummaryTable.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace loader {

// Whatever way the reading thread leaves, the worker reading the later part
// is told to stop at its next block and joined.
struct TStopAndJoin {
    std::thread& Worker;
    std::atomic<bool>& Stop;
    ~TStopAndJoin()
    {
        Stop.store(true, std::memory_order_relaxed);
        if (Worker.joinable())
            Worker.join();
    }
};

// Adds the summaries of later, a table of a later part of a file (with its
// kept first lines), to into, the table of the lines before, as if its lines
// had been added one by one; later is emptied.
void MergeLaterPart(TSummaryTable& into, TSummaryTable& later, const TGapSettings& settings);

// One thread per processor this process may run on, two at most; or the
// tuning's number.
unsigned LoaderThreadCount(const TLoaderTuning& tuning);

// The offset just after the first line feed at or after the middle of
// [from, to) (or tuning.SplitAt); to when there is none.
std::uint64_t LaterPartStart(int fd, std::uint64_t from, std::uint64_t to,
                             const TLoaderTuning& tuning);

// Reads [from, cut) on this thread into table through sink, and [cut, to) on
// another, then merges the later part into table. A bad line in the later
// part raises ERecordLineError with its line in the file.
TReadResult ReadInTwoParts(int fd, std::uint64_t from, std::uint64_t cut, std::uint64_t to,
                           bool skipLineFeed, const TGapSettings& settings,
                           const TLoaderTuning& tuning, TSummaryTable& table, TLoadSink& sink);

} // namespace loader
