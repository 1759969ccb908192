#pragma once

// A pair of surveys of one site for the comparison's tests: "before" spans
// 7000 s from 14:07:09 05/Mar/24, "after" 3600 s from 14:07:09 06/Mar/24.
// Sensor 1 got better in every figure, sensor 2 sends more often but
// weaker (worse), sensor 3 was lost, sensor 4 is new, sensor 5 stayed the
// same (its rate is equal over the two spans; a repeated signal in
// "before" is ignored with the default settings). CompareFixtureCsvRows is
// the table the comparison gives, sorted by Id, with the default settings.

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
        "TXint Max A,TXint Max B,Serial Number,Change",
        // 4 in 7000 s: 2.057 an hour, shown 2.1; 4 in 3600 s: 4.0.
        "1,4,4,2.1,4.0,60,75,15,50,61,3,1,3000,2600,,better",
        // More often, but weaker: any figure worse makes the row worse.
        // B carries no serial number, so A's stays.
        "2,2,3,1.0,3.0,80,71,-9,80,70,0,0,100,100,5555,worse",
        "3,1,,0.5,,40,,,40,,0,,0,,777,lost",
        "4,,2,,2.0,,92,,,90,,0,,10,888,new",
        "5,2,1,1.0,1.0,55,55,0,55,55,0,0,300,0,12,same",
    };
    return rows;
}
