#pragma once

// The record loader's public face: what the readings of a record file
// outside the loader (the timeline, the survey's reception, the
// comparison, the exports and the report) take from it, so that none of
// them reaches into analysis/loader/. The loader's parts stay behind it.

#include "analysis/SensorSummaries.h"

#include <cstdint>
#include <string_view>

// One record line as a reading hands it on to another that shares its
// pass over the file: the fields every reading needs, read once, and the
// line's text for any field one reading alone wants (the battery flag).
struct TRecordLine {
    std::int32_t SensorID = 0;
    std::int32_t Time = 0;
    // As written (not held to the summaries' range).
    std::int32_t RSSI = 0;
    std::string_view Text;
};

// What a reading hands each line to, in file order.
class TRecordLineFeed {
public:
    virtual ~TRecordLineFeed() = default;
    virtual void Line(const TRecordLine& line) = 0;
};
