#pragma once

// Record lines for loader tests, a loader's whole result (LoadResult.h)
// printed and compared for GoogleTest, and the reset of everything of the
// program's own a loader test may change.

#include "analysis/GapSettings.h"
#include "analysis/SensorSummaries.h"
#include "analysis/loader/RecordLoader.h"
#include "support/KestrixBasicLibrary.h"
#include "testing/LoadResult.h"
#include "testing/RecordLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Every field of a summary, for a failure message.
inline void PrintTo(const TSensorSummaryRecord& s, std::ostream* out)
{
    *out << "{SensorID " << s.SensorID << ", Transmissions " << s.Transmissions << ", GapCount "
         << s.GapCount << ", IntervalCount " << s.IntervalCount << ", MaxInterval "
         << s.MaxInterval << ", MinRSSI " << s.MinRSSI << ", MaxRSSI " << s.MaxRSSI
         << ", RSSITotal " << s.RSSITotal << ", IntervalTotal " << s.IntervalTotal
         << ", LastTime " << s.LastTime << ", PreviousTime " << s.PreviousTime
         << ", RSSIHistogram " << ::testing::PrintToString(s.RSSIHistogram)
         << ", IntervalHistogram " << ::testing::PrintToString(s.IntervalHistogram)
         << ", SerialNumber " << ::testing::PrintToString(s.SerialNumber) << "}";
}

// Success, or the first thing in which the two differ.
inline ::testing::AssertionResult SameSummaries(const TLoadedSummaries& expected,
                                                const TLoadedSummaries& actual)
{
    auto differ = [](const std::string& what, const auto& a, const auto& b) {
        return ::testing::AssertionFailure()
               << what << ": expected " << ::testing::PrintToString(a) << ", got "
               << ::testing::PrintToString(b);
    };
    if (expected.Finished != actual.Finished)
        return differ("finished", expected.Finished, actual.Finished);
    if (expected.ErrorLine != actual.ErrorLine)
        return differ("error line", expected.ErrorLine, actual.ErrorLine);
    if (expected.ErrorMessage != actual.ErrorMessage)
        return differ("error message", expected.ErrorMessage, actual.ErrorMessage);
    if (expected.First != actual.First)
        return differ("FirstRecordTime", expected.First, actual.First);
    if (expected.Last != actual.Last)
        return differ("LastRecordTime", expected.Last, actual.Last);
    if (expected.LinesRead != actual.LinesRead)
        return differ("RecordLinesRead", expected.LinesRead, actual.LinesRead);
    if (expected.Summaries.size() != actual.Summaries.size())
        return differ("number of summaries", expected.Summaries.size(), actual.Summaries.size());
    for (std::size_t i = 0; i < expected.Summaries.size(); ++i) {
        if (expected.Summaries[i] != actual.Summaries[i])
            return differ("summary " + std::to_string(i), expected.Summaries[i],
                          actual.Summaries[i]);
    }
    return ::testing::AssertionSuccess();
}

// Puts back everything a loader test may change: the loader's tuning, the
// tick source and message pump of the file retries, the gap settings, the
// summaries and the data span.
inline void ResetLoaderState()
{
    SetLoaderTuning(TLoaderTuning{});
    SetTickSource({});
    SetMessagePump({});
    ApplyGapSettings(TGapSettings{});
    ClearSensorSummaries();
    ResetDataSpan();
}
