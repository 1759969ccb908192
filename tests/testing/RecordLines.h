#pragma once

// Record files' text for tests, built line by line.

#include <string>
#include <vector>

// A record line as the writer writes it, without its line break.
inline std::string RecordLine(long long id, long long time, int rssi,
                              const std::string& serial = "0")
{
    return std::to_string(id) + "," + std::to_string(time) + "," + std::to_string(rssi)
           + ",False,False," + serial + ",,123456FFFFFF";
}

// A record file's text: each line ended by CR LF, as the writer ends it.
inline std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}
