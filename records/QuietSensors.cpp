/*
 * Tracks, for one test at a time, when each watched sensor and the receiver were last heard, and
 * turns changes of quietness into news for the log. Start resets the state and seeds the expected
 * sensors. Heard updates the state for every record and reports returns. Check, called with the
 * current time, reports what has just gone quiet. Both return nothing while no test is active. A
 * quiet flag is set only by Check and cleared only by Heard, Start or Stop, so each change is told
 * once; the query methods only read what Check left.
 */
#include "records/QuietSensors.h"

#include <algorithm>
#include <limits>

// Picks the coarsest unit that keeps the text short: 3599 s reads 59 min, and 39900 s is 665
// minutes, at least 600, so it reads 11 h 5 min.
std::string QuietSpanText(std::int64_t seconds)
{
    // A negative span, from times going backwards, reads as 0 s.
    if (seconds < 0)
        seconds = 0;
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    const std::int64_t minutes = seconds / 60;
    if (minutes < 600)
        return std::to_string(minutes) + " min";
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

void TQuietSensors::Start(std::int64_t startTime, std::int64_t thresholdSeconds)
{
    FSensors.clear();
    FThreshold = thresholdSeconds;
    FLastCheck = startTime;
    FLastLine = startTime;
    FAnyLine = false;
    FReceiverQuiet = false;
    // The lowest value makes max(LastHeard, FReceiverBack) in Check pick the sensor's own time
    // until the receiver first comes back from a silence.
    FReceiverBack = std::numeric_limits<std::int64_t>::min();
    FActive = true;
    // Expected sensors are added after the clear, so their waiting starts at startTime, as the
    // receiver's does.
    AddExpected(startTime);
}

void TQuietSensors::Stop()
{
    FSensors.clear();
    FReceiverQuiet = false;
    FActive = false;
}

void TQuietSensors::SetExpectedIDs(const std::vector<std::int32_t>& ids)
{
    FExpected = ids;
    // Sorted and without duplicates, so that binary_search can find an ID.
    std::sort(FExpected.begin(), FExpected.end());
    FExpected.erase(std::unique(FExpected.begin(), FExpected.end()), FExpected.end());
    // Outside a test the list is only kept for the next Start.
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
    // Newly expected sensors count from the last Check, or from the test's start before any Check,
    // not from now; sensors already watched keep their times.
    AddExpected(FLastCheck);
}

void TQuietSensors::AddExpected(std::int64_t since)
{
    for (const std::int32_t id : FExpected) {
        if (FSensors.find(id) == FSensors.end())
            FSensors[id].LastHeard = since;
    }
}

TQuietNewsList TQuietSensors::Heard(std::int32_t id, std::int64_t time)
{
    TQuietNewsList news;
    if (!FActive)
        return news;
    if (FReceiverQuiet) {
        FReceiverQuiet = false;
        FReceiverBack = time;
        news.push_back({TQuietKind::ReceiverBack,
                        "Receiver heard again after " + QuietSpanText(time - FLastLine)});
    }
    // A line older than the latest does not move FLastLine back; the test's first line always
    // replaces the start time.
    if (!FAnyLine || time > FLastLine)
        FLastLine = time;
    FAnyLine = true;

    // A sensor not expected is added here when first heard; it was not quiet, so it makes no news.
    TSensor& sensor = FSensors[id];
    const bool wasQuiet = sensor.Quiet;
    const bool everHeard = sensor.EverHeard;
    // Measured before LastHeard is moved, so the news tells the length of the silence that just
    // ended.
    const std::int64_t silence = time - sensor.LastHeard;
    // A record older than the last one heard (the clock set back) does not
    // make the sensor younger than it is.
    if (!sensor.EverHeard || time > sensor.LastHeard)
        sensor.LastHeard = time;
    sensor.EverHeard = true;
    sensor.Quiet = false;
    if (!wasQuiet)
        return news;
    const std::string name = "Sensor " + std::to_string(id);
    if (!everHeard)
        news.push_back({TQuietKind::SensorBack, name + " heard for the first time, "
                                                    + QuietSpanText(silence) + " into the test"});
    else
        news.push_back({TQuietKind::SensorBack, name + " heard again after " + QuietSpanText(silence)});
    return news;
}

TQuietNewsList TQuietSensors::Check(std::int64_t now)
{
    TQuietNewsList news;
    if (!FActive)
        return news;
    // Stored even when nothing is checked, so that SetExpectedIDs can date newly expected sensors.
    FLastCheck = now;
    // While the receiver is quiet no sensor can go quiet, so one piece of news covers the whole
    // silence.
    if (FReceiverQuiet)
        return news;
    if (IsQuietSilence(now - FLastLine, FThreshold)) {
        FReceiverQuiet = true;
        news.push_back({TQuietKind::ReceiverQuiet, "Receiver heard nothing for "
                                                       + QuietSpanText(now - FLastLine)
                                                       + (FAnyLine ? "" : " since the test started")});
        return news;
    }
    // Example: with threshold 600, a sensor last heard at 1000 and the receiver's last line at
    // 1700 give 700 > 600, so it goes quiet, and its text counts the silence up to now. A sensor
    // already quiet is not told again, and the map puts the news in ID order.
    for (auto& [id, sensor] : FSensors) {
        if (sensor.Quiet)
            continue;
        // A silence of the receiver is no silence of the sensor: a sensor
        // is quiet when the receiver has gone on hearing others for longer
        // than the threshold, counted from its last line or from the
        // receiver's return, whichever is later.
        if (!IsQuietSilence(FLastLine - std::max(sensor.LastHeard, FReceiverBack), FThreshold))
            continue;
        sensor.Quiet = true;
        news.push_back({TQuietKind::SensorQuiet,
                        "Sensor " + std::to_string(id) + " not heard for "
                            + QuietSpanText(now - sensor.LastHeard)
                            + (sensor.EverHeard ? "" : " since the test started")});
    }
    return news;
}

int TQuietSensors::QuietCount() const
{
    return static_cast<int>(std::count_if(FSensors.begin(), FSensors.end(),
                                          [](const auto& entry) { return entry.second.Quiet; }));
}

std::vector<TQuietSensor> TQuietSensors::QuietNow() const
{
    std::vector<TQuietSensor> quiet;
    for (const auto& [id, sensor] : FSensors) {
        if (sensor.Quiet)
            quiet.push_back({id, sensor.LastHeard, sensor.EverHeard});
    }
    return quiet;
}

std::vector<TWatchedSensor> TQuietSensors::Watched() const
{
    std::vector<TWatchedSensor> watched;
    watched.reserve(FSensors.size());
    for (const auto& [id, sensor] : FSensors)
        watched.push_back({id, sensor.LastHeard, sensor.EverHeard, sensor.Quiet});
    return watched;
}

std::string TQuietSensors::StatusText(std::int64_t now) const
{
    const std::string sensors = CountText(QuietCount());
    // The receiver's part appears only while it is quiet, and its span runs up to now, not to the
    // last Check.
    if (!FReceiverQuiet)
        return sensors;
    const std::string receiver = "Receiver heard nothing for " + QuietSpanText(now - FLastLine);
    return sensors.empty() ? receiver : receiver + "; " + sensors;
}

std::string TQuietSensors::CountText(int count)
{
    // A zero or negative count gives "", so StatusText then shows the receiver alone or nothing.
    if (count <= 0)
        return {};
    return std::to_string(count) + (count == 1 ? " sensor quiet" : " sensors quiet");
}
