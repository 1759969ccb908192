#pragma once

// Sensors that have gone quiet during a test. For every sensor heard in the
// test (and every sensor expected in it, when a list is given) the tracker
// keeps the last time it was heard; a sensor not heard for longer than the
// gap threshold is quiet. Going quiet and being heard again are each told
// once, as a text for the live log; the number of quiet sensors is what the
// main window's status bar shows.
//
// Times are record times: whole seconds since RecordTimeEpoch, the same
// clock that stamps the records.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TQuietSensors {
public:
    // A new test beginning at startTime: forgets every sensor heard. The
    // expected sensors count from startTime until they are first heard.
    void Start(std::int64_t startTime, std::int64_t gapSeconds);
    // Ends the test: nothing is quiet any more.
    void Stop();
    bool Active() const { return FActive; }

    // The sensors expected in the test (the survey's list); an empty list
    // expects none. Takes effect at once, also during a test: a sensor
    // newly expected and not heard counts from the moment it was added.
    void SetExpectedIDs(const std::vector<std::int32_t>& ids);
    const std::vector<std::int32_t>& ExpectedIDs() const { return FExpected; }

    // A transmission of sensor id at time. Returns the log text when the
    // sensor was quiet ("Sensor 148 heard again after 14 min"), else "".
    std::string Heard(std::int32_t id, std::int64_t time);

    // Looks at the sensors at time now; returns the log texts of those that
    // have just gone quiet ("Sensor 148 not heard for 12 min"), by ID.
    std::vector<std::string> Check(std::int64_t now);

    // Sensors quiet now.
    int QuietCount() const;
    // The status bar's text for count: "3 sensors quiet", "1 sensor quiet";
    // "" for none.
    static std::string StatusText(int count);

private:
    struct TSensor {
        std::int64_t LastHeard = 0;
        bool EverHeard = false;
        bool Quiet = false;
    };
    void AddExpected(std::int64_t since);

    std::map<std::int32_t, TSensor> FSensors;
    std::vector<std::int32_t> FExpected;
    std::int64_t FGapSeconds = 0;
    std::int64_t FLastCheck = 0;
    bool FActive = false;
};

// A span of seconds as the log says it: "45 s" below a minute, "12 min"
// below ten hours (whole minutes, rounded down), "11 h 5 min" beyond.
std::string QuietSpanText(std::int64_t seconds);
