#pragma once

// A pair of surveys of one site for the comparison's tests: "before" spans
// 7000 s from 14:07:09 05/Mar/24, "after" 3600 s from 14:07:09 06/Mar/24.
// Sensor 1 got better in every figure, sensor 2 sends more often but
// weaker (worse), sensor 3 is gone, sensor 4 is new, sensor 5 stayed the
// same (its rate is equal over the two spans; a repeated signal in
// "before" is ignored with the default settings). CompareFixtureCsvRows is
// the table the comparison gives, sorted by Id, with the default settings,
// not judged by verdicts (no verdict cells).

#include "testing/RecordLines.h"

#include <string>
#include <vector>

inline constexpr long long CompareFixtureBefore = 1326809229; // 14:07:09 05/Mar/24
inline constexpr long long CompareFixtureAfter = CompareFixtureBefore + 86400;

inline std::string CompareFixtureBeforeText()
{
    const long long t = CompareFixtureBefore;
    return Lines({
        RecordLine(1, t + 0, 50),
        RecordLine(2, t + 100, 80, "5555"),
        RecordLine(2, t + 200, 81, "5555"),
        RecordLine(3, t + 400, 40, "777"),
        RecordLine(5, t + 1000, 55, "11"),
        RecordLine(5, t + 1300, 56, "11"),
        RecordLine(5, t + 1301, 10, "11"), // a repeat: not counted
        RecordLine(1, t + 3000, 60),
        RecordLine(1, t + 6000, 70),
        RecordLine(1, t + 7000, 60),
    });
}

inline std::string CompareFixtureAfterText()
{
    const long long t = CompareFixtureAfter;
    return Lines({
        RecordLine(1, t + 0, 70),
        RecordLine(2, t + 100, 70),
        RecordLine(2, t + 200, 71),
        RecordLine(2, t + 300, 72),
        RecordLine(1, t + 500, 80),
        RecordLine(1, t + 1000, 90),
        RecordLine(5, t + 1000, 55, "12"),
        RecordLine(4, t + 1200, 90, "888"),
        RecordLine(4, t + 1210, 95, "888"),
        RecordLine(1, t + 3600, 61),
    });
}

inline constexpr const char* CompareFixtureSpanBefore = "14:07:09 05/Mar/24 to 16:03:49 05/Mar/24";
inline constexpr const char* CompareFixtureSpanAfter = "14:07:09 06/Mar/24 to 15:07:09 06/Mar/24";

inline const std::vector<std::string>& CompareFixtureCsvRows()
{
    static const std::vector<std::string> rows = {
        "Id,Tx A,Tx B,Tx/h A,Tx/h B,RSSI Av A,RSSI Av B,RSSI Av +/-,RSSI Min A,RSSI Min B,"
        "Gaps A,Gaps B,"
        "TXint Max A,TXint Max B,Serial Number,verdict A,verdict B,Change",
        // 4 in 7000 s: 2.057 an hour, shown 2.1; 4 in 3600 s: 4.0.
        "1,4,4,2.1,4.0,60,75,15,50,61,3,1,3000,2600,,,,better",
        // More often, but weaker: any figure worse makes the row worse.
        // B carries no serial number, so A's stays.
        "2,2,3,1.0,3.0,80,71,-9,80,70,0,0,100,100,5555,,,worse",
        "3,1,,0.5,,40,,,40,,0,,0,,777,,,gone",
        "4,,2,,2.0,,92,,,90,,0,,10,888,,,new",
        "5,2,1,1.0,1.0,55,55,0,55,55,0,0,300,0,12,,,same",
    };
    return rows;
}

// The same table with each survey judged by its verdicts, as telmora-cli
// and the report window compare (no details: every sensor heard judged).
inline std::vector<std::string> CompareFixtureJudgedCsvRows()
{
    return {CompareFixtureCsvRows()[0],
            "1,4,4,2.1,4.0,60,75,15,50,61,3,1,3000,2600,,Gaps,Good,fixed",
            "2,2,3,1.0,3.0,80,71,-9,80,70,0,0,100,100,5555,Lost,Lost,still failing",
            "3,1,,0.5,,40,,,40,,0,,0,,777,Lost,,gone",
            "4,,2,,2.0,,92,,,90,,0,,10,888,,Late,new",
            "5,2,1,1.0,1.0,55,55,0,55,55,0,0,300,0,12,Late,Late,still failing"};
}

// A pair of surveys judged by their verdicts: an hour each, every sensor
// reporting each minute, sensors 1 to 6 expected in both (the details
// file CompareJudgedDetailsText gives). Per sensor, RSSI before -> after:
//   1  20 -> 100   "fixed"          (weak before)
//   2  100 -> 20   "newly failing"
//   3  20 -> 25    "still failing"
//   4  100 -> 102  "same"           (noise within the tolerance)
//   5  60 -> 90    "better"
//   6  never heard "still failing"
//   90 before only, 91 after only: neighbours, "gone" and "new".
inline std::string CompareJudgedText(bool after)
{
    struct TSensor {
        int ID;
        int Before;
        int After;
    };
    const TSensor sensors[] = {{1, 20, 100}, {2, 100, 20}, {3, 20, 25}, {4, 100, 102},
                               {5, 60, 90},  {90, 80, -1}, {91, -1, 80}};
    const long long start = after ? CompareFixtureAfter : CompareFixtureBefore;
    std::vector<std::string> lines;
    for (long long t = 0; t <= 3600; t += 60)
        for (const TSensor& sensor : sensors)
            if (const int rssi = after ? sensor.After : sensor.Before; rssi >= 0)
                lines.push_back(RecordLine(sensor.ID, start + t, rssi));
    return Lines(lines);
}

inline std::string CompareJudgedDetailsText(const std::string& site)
{
    return "[Survey]\r\nSite=\"" + site + "\"\r\nExpectedIDs=1-6\r\n";
}
