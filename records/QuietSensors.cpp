#include "records/QuietSensors.h"

#include <algorithm>

std::string QuietSpanText(std::int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    const std::int64_t minutes = seconds / 60;
    if (minutes < 600)
        return std::to_string(minutes) + " min";
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

void TQuietSensors::Start(std::int64_t startTime, std::int64_t gapSeconds)
{
    FSensors.clear();
    FGapSeconds = gapSeconds;
    FLastCheck = startTime;
    FActive = true;
    AddExpected(startTime);
}

void TQuietSensors::Stop()
{
    FSensors.clear();
    FActive = false;
}

void TQuietSensors::SetExpectedIDs(const std::vector<std::int32_t>& ids)
{
    FExpected = ids;
    std::sort(FExpected.begin(), FExpected.end());
    FExpected.erase(std::unique(FExpected.begin(), FExpected.end()), FExpected.end());
    if (!FActive)
        return;
    // A sensor no longer expected and never heard in this test is no
    // longer watched.
    for (auto it = FSensors.begin(); it != FSensors.end();) {
        if (!it->second.EverHeard
            && !std::binary_search(FExpected.begin(), FExpected.end(), it->first))
            it = FSensors.erase(it);
        else
            ++it;
    }
    AddExpected(FLastCheck);
}

void TQuietSensors::AddExpected(std::int64_t since)
{
    for (const std::int32_t id : FExpected) {
        if (FSensors.find(id) == FSensors.end())
            FSensors[id].LastHeard = since;
    }
}

std::string TQuietSensors::Heard(std::int32_t id, std::int64_t time)
{
    if (!FActive)
        return {};
    TSensor& sensor = FSensors[id];
    const bool wasQuiet = sensor.Quiet;
    const bool everHeard = sensor.EverHeard;
    const std::int64_t silence = time - sensor.LastHeard;
    // A record older than the last one heard (the clock set back) does not
    // make the sensor younger than it is.
    if (!sensor.EverHeard || time > sensor.LastHeard)
        sensor.LastHeard = time;
    sensor.EverHeard = true;
    sensor.Quiet = false;
    if (!wasQuiet)
        return {};
    const std::string name = "Sensor " + std::to_string(id);
    if (!everHeard)
        return name + " heard for the first time, " + QuietSpanText(silence) + " into the test";
    return name + " heard again after " + QuietSpanText(silence);
}

std::vector<std::string> TQuietSensors::Check(std::int64_t now)
{
    std::vector<std::string> texts;
    if (!FActive)
        return texts;
    FLastCheck = now;
    for (auto& [id, sensor] : FSensors) {
        if (sensor.Quiet)
            continue;
        const std::int64_t silence = now - sensor.LastHeard;
        if (silence <= FGapSeconds)
            continue;
        sensor.Quiet = true;
        texts.push_back("Sensor " + std::to_string(id) + " not heard for " + QuietSpanText(silence)
                        + (sensor.EverHeard ? "" : " since the test started"));
    }
    return texts;
}

int TQuietSensors::QuietCount() const
{
    return static_cast<int>(std::count_if(FSensors.begin(), FSensors.end(),
                                          [](const auto& entry) { return entry.second.Quiet; }));
}

std::string TQuietSensors::StatusText(int count)
{
    if (count <= 0)
        return {};
    return std::to_string(count) + (count == 1 ? " sensor quiet" : " sensors quiet");
}
