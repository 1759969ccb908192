#pragma once

// A loader's whole result taken as one value, so that two ways of loading
// can be compared: by the loader tests and by the fuzz targets (which have
// no GoogleTest).

#include "analysis/SensorSummaries.h"
#include "analysis/loader/RecordLoader.h"

#include <cstdint>
#include <string>
#include <vector>

// Everything a load leaves: the summaries, the span and the error it raised.
struct TLoadedSummaries {
    std::vector<TSensorSummaryRecord> Summaries;
    std::int32_t First = 0;
    std::int32_t Last = 0;
    std::int64_t LinesRead = 0;
    bool Finished = false;
    std::int64_t ErrorLine = 0;
    std::string ErrorMessage;

    bool operator==(const TLoadedSummaries&) const = default;
};

// A copy of a summary list, to compare.
inline std::vector<TSensorSummaryRecord> CopySummaries(const TSensorSummaryList& list)
{
    return {list.begin(), list.end()};
}

// What loader holds now, with the outcome of the load that made it.
inline TLoadedSummaries TakeLoadedSummaries(TRecordLoader& loader, bool finished,
                                            std::int64_t errorLine = 0,
                                            const std::string& errorMessage = {})
{
    return {CopySummaries(loader.Summaries()), loader.FirstRecordTime(), loader.LastRecordTime(),
            loader.LinesRead(), finished, errorLine, errorMessage};
}

// The program's loader now (the free functions' state), with the outcome of
// the load that made it.
inline TLoadedSummaries TakeLoadedSummaries(bool finished, std::int64_t errorLine = 0,
                                            const std::string& errorMessage = {})
{
    return {CopySummaries(SensorSummaries()), FirstRecordTime(), LastRecordTime(),
            RecordLinesRead(), finished, errorLine, errorMessage};
}

// Runs a load routine of loader and takes what it leaves, its line error
// included.
template <class TLoad>
TLoadedSummaries LoadAndTake(TRecordLoader& loader, TLoad load)
{
    try {
        const bool finished = load();
        return TakeLoadedSummaries(loader, finished);
    } catch (const ERecordLineError& error) {
        return TakeLoadedSummaries(loader, false, error.LineNumber(), error.what());
    }
}

// The same for a load through the free functions.
template <class TLoad>
TLoadedSummaries LoadAndTake(TLoad load)
{
    try {
        const bool finished = load();
        return TakeLoadedSummaries(finished);
    } catch (const ERecordLineError& error) {
        return TakeLoadedSummaries(false, error.LineNumber(), error.what());
    }
}
