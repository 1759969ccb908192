#pragma once

// Sensors that have gone quiet during a test, and the receiver itself. For
// every sensor heard in the test (and every sensor expected in it, when a
// list is given) the tracker keeps the last time it was heard; a sensor not
// heard for longer than the quiet threshold is quiet. Going quiet and being
// heard again are each told once, as news for the live log.
//
// The receiver has a state of its own: when no line at all has arrived for
// longer than the threshold, the receiver is quiet, which is told once (and
// once again when a line arrives). A sensor's silence is measured by the
// lines of the others: it is quiet when the receiver has gone on hearing
// lines for longer than the threshold since the sensor's last one (or since
// the receiver's return from a silence), so that one silence of the
// receiver is one piece of news, not one per sensor.
//
// Times are record times: whole seconds since RecordTimeEpoch, the same
// clock that stamps the records.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The one rule of quietness, for the live watch and for the report: a
// sensor (or the receiver) not heard for silence seconds is quiet when the
// silence is longer than the threshold.
constexpr bool IsQuietSilence(std::int64_t silence, std::int64_t thresholdSeconds)
{
    return silence > thresholdSeconds;
}

enum class TQuietKind { SensorQuiet, SensorBack, ReceiverQuiet, ReceiverBack };

// One piece of news for the live log: what happened and its text
// ("Sensor 148 not heard for 12 min").
struct TQuietNews {
    TQuietKind Kind = TQuietKind::SensorQuiet;
    std::string Text;
    bool operator==(const TQuietNews&) const = default;
};
using TQuietNewsList = std::vector<TQuietNews>;

// A sensor quiet now and the time it was last heard (for a sensor expected
// and never heard: the time it has been waited for since).
struct TQuietSensor {
    std::int32_t ID = 0;
    std::int64_t LastHeard = 0;
    bool EverHeard = false;
};

// A sensor the test watches: heard, or expected; quiet by the one rule.
struct TWatchedSensor {
    std::int32_t ID = 0;
    std::int64_t LastHeard = 0;
    bool EverHeard = false;
    bool Quiet = false;
};

class TQuietSensors {
public:
    // A new test beginning at startTime: forgets every sensor heard. The
    // expected sensors, and the receiver, count from startTime until first
    // heard.
    void Start(std::int64_t startTime, std::int64_t thresholdSeconds);
    // Ends the test: nothing is quiet any more.
    void Stop();
    bool Active() const { return FActive; }

    // A new threshold, taken up at the next Check.
    void SetThreshold(std::int64_t thresholdSeconds) { FThreshold = thresholdSeconds; }
    std::int64_t Threshold() const { return FThreshold; }

    // The sensors expected in the test (the survey's list); an empty list
    // expects none. Takes effect at once, also during a test: a sensor
    // newly expected and not heard counts from the moment it was added.
    void SetExpectedIDs(const std::vector<std::int32_t>& ids);
    const std::vector<std::int32_t>& ExpectedIDs() const { return FExpected; }

    // A transmission of sensor id at time. Returns the news it makes: the
    // receiver heard again after a silence ("Receiver heard again after
    // 2 min"), then the sensor heard again ("Sensor 148 heard again after
    // 14 min"); none most of the time.
    TQuietNewsList Heard(std::int32_t id, std::int64_t time);

    // Looks at the receiver and the sensors at time now; returns the news
    // of what has just gone quiet: the receiver ("Receiver heard nothing
    // for 1 min"), or else the sensors, by ID ("Sensor 148 not heard for
    // 12 min").
    TQuietNewsList Check(std::int64_t now);

    // Sensors quiet now.
    int QuietCount() const;
    // Those sensors, by ID.
    std::vector<TQuietSensor> QuietNow() const;
    // Every sensor watched (heard in the test, or expected), by ID, quiet
    // as the last Check found it.
    std::vector<TWatchedSensor> Watched() const;
    // Whether the receiver has heard nothing for longer than the threshold,
    // and since when.
    bool ReceiverQuiet() const { return FReceiverQuiet; }
    std::int64_t LastLineTime() const { return FLastLine; }

    // The status bar's text at time now, the receiver first: "Receiver heard
    // nothing for 2 min; 3 sensors quiet"; "" when nothing is quiet.
    std::string StatusText(std::int64_t now) const;
    // The count alone: "3 sensors quiet", "1 sensor quiet"; "" for none.
    static std::string CountText(int count);

private:
    struct TSensor {
        std::int64_t LastHeard = 0;
        bool EverHeard = false;
        bool Quiet = false;
    };
    void AddExpected(std::int64_t since);

    std::map<std::int32_t, TSensor> FSensors;
    std::vector<std::int32_t> FExpected;
    std::int64_t FThreshold = 0;
    std::int64_t FLastCheck = 0;
    // The receiver: its last line (the start of the test before the first),
    // whether any line came, and when it was last heard again after a silence.
    std::int64_t FLastLine = 0;
    bool FAnyLine = false;
    bool FReceiverQuiet = false;
    std::int64_t FReceiverBack = 0;
    bool FActive = false;
};

// A span of seconds as the log says it: "45 s" below a minute, "12 min"
// below ten hours (whole minutes, rounded down), "11 h 5 min" beyond.
std::string QuietSpanText(std::int64_t seconds);
