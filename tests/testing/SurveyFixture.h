#pragma once

// A small survey with one sensor of every verdict, for the verdict tests,
// the survey report tests and the report window tests. Sensors 101 to 105
// are expected; over one hour of data (from FixtureStart, every 60 s):
//   101  never heard                              -> "Not heard"
//   102  heard for the first half hour only       -> "Lost"
//   103  heard all the hour but for 15 minutes    -> "Gaps"
//   104  heard all the hour at RSSI 30            -> "Weak"
//   105  heard all the hour at RSSI 120           -> "Good"
//   200  heard all the hour, not expected         -> "Unexpected"
// with the default criteria (gap 600 s, weak when the 10th percentile of
// RSSI is below 35); 102 and 103 also have low delivery.

#include <cstdint>
#include <string>
#include <vector>

namespace surveyfixture {

// 14:07:09 on 5 March 2024.
inline constexpr std::int64_t FixtureStart = 1326809229;
inline constexpr std::int64_t FixtureSeconds = 3600;

inline std::string RecordFileText()
{
    struct TLine {
        std::int64_t Time;
        int ID;
        int RSSI;
    };
    std::vector<TLine> lines;
    for (std::int64_t t = 0; t <= FixtureSeconds; t += 60) {
        if (t <= 1800)
            lines.push_back({FixtureStart + t, 102, 100});
        if (t < 1200 || t > 2100)
            lines.push_back({FixtureStart + t, 103, 100});
        lines.push_back({FixtureStart + t, 104, 30});
        lines.push_back({FixtureStart + t, 105, 120});
        lines.push_back({FixtureStart + t, 200, 90});
    }
    std::string text;
    for (const TLine& line : lines)
        text += std::to_string(line.ID) + "," + std::to_string(line.Time) + ","
                + std::to_string(line.RSSI) + ",False,False,0,,123456FFFFFF\r\n";
    return text;
}

inline const std::vector<std::int32_t>& ExpectedIDs()
{
    static const std::vector<std::int32_t> ids = {101, 102, 103, 104, 105};
    return ids;
}

// The details file of the survey, as a user might have written it.
inline std::string DetailsFileText()
{
    return "[Survey]\r\nSite=\"North yard\"\r\nCustomer=\"Kestrel Ltd\"\r\n"
           "Technician=\"A. Jones\"\r\nNotes=\"Gate 3 closed.\\nReceiver on the mast.\"\r\n"
           "ExpectedIDs=101-105\r\n";
}

} // namespace surveyfixture
