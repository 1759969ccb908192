#pragma once

// Record files for the benchmarks: a realistic survey of SurveySensors
// sensors, written with the program's own record line format.

#include "records/Coverage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace benchdata {

constexpr int SurveySensors = 200;

class TRecordWriter {
public:
    explicit TRecordWriter(const std::string& path)
        : FFile(std::fopen(path.c_str(), "wb"))
    {
        if (FFile == nullptr) {
            std::perror(path.c_str());
            std::exit(1);
        }
        std::setvbuf(FFile, nullptr, _IOFBF, 1 << 20);
    }
    ~TRecordWriter() { std::fclose(FFile); }
    TRecordWriter(const TRecordWriter&) = delete;
    TRecordWriter& operator=(const TRecordWriter&) = delete;

    void Write(const TCoverageRecord& record)
    {
        const std::string line = CoverageRecordLine(record);
        std::fwrite(line.data(), 1, line.size(), FFile);
        std::fwrite("\r\n", 1, 2, FFile);
    }

private:
    std::FILE* FFile;
};

inline TDateTime RecordTime(std::int64_t seconds)
{
    return RecordTimeEpoch + static_cast<double>(seconds) / 86400.0;
}

// A survey of 200 sensors: each transmits every 30 to 120 s, the receiver
// sometimes hears a repeat 1 or 2 s later, a sensor now and then drops out
// for 15 minutes to 2 hours, and one transmission in twenty is a status
// packet carrying the sensor's serial number. Another seed gives another
// survey of the same site (the same sensor IDs, other signal strengths
// and events).
inline void WriteSurvey(const std::string& path, std::int64_t lines, unsigned seed = 2024)
{
    struct TSensor {
        int ID;
        int BaseRSSI;
        std::string Serial;
    };
    struct TEvent {
        std::int64_t Time;
        int Sensor;
        bool Repeat;
        bool operator>(const TEvent& other) const { return Time > other.Time; }
    };
    std::mt19937 random(seed);
    auto between = [&random](int low, int high) {
        return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
    };

    const std::int64_t start = DateTimeToRecordSeconds(EncodeDateTime(2024, 3, 5, 8, 0, 0));
    std::vector<TSensor> sensors;
    std::priority_queue<TEvent, std::vector<TEvent>, std::greater<>> events;
    for (int i = 0; i < SurveySensors; ++i) {
        sensors.push_back({1 + i, between(40, 180), std::to_string(between(10000, 99999))});
        events.push({start + between(0, 120), i, false});
    }

    TRecordWriter writer(path);
    TCoverageRecord record;
    for (std::int64_t written = 0; written < lines; ++written) {
        const TEvent event = events.top();
        events.pop();
        const TSensor& sensor = sensors[static_cast<std::size_t>(event.Sensor)];
        const bool status = !event.Repeat && random() % 20 == 0;
        record.ID = sensor.ID;
        record.Time = RecordTime(event.Time);
        record.RSSI =
            static_cast<std::uint8_t>(std::clamp(sensor.BaseRSSI + between(-15, 15), 0, 199));
        record.LowBattery = random() % 500 == 0;
        record.DigitalAlarm = random() % 1000 == 0;
        record.SerialNo = status ? sensor.Serial : "0";
        record.DataBytes = {static_cast<std::uint8_t>(status ? 0xA1 : random() & 0xFF),
                            static_cast<std::uint8_t>(random() & 0xFF),
                            static_cast<std::uint8_t>(random() & 0xFF),
                            0xFF, 0xFF, 0xFF};
        writer.Write(record);

        if (event.Repeat)
            continue;
        if (random() % 8 == 0)
            events.push({event.Time + between(1, 2), event.Sensor, true});
        const int pause = random() % 400 == 0 ? between(900, 7200) : between(30, 120);
        events.push({event.Time + pause, event.Sensor, false});
    }
}

} // namespace benchdata
