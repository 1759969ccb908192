#include "tools/sim/SensorTraffic.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// How a surveyed network behaves, roughly: most transmissions are plain
// readings; some are heard twice (the sensor repeats when it gets no
// acknowledgement); a sensor now and then goes quiet for a while (a door
// closed, a forklift parked in front of it).
constexpr double RepeatChance = 0.15;
constexpr double RepeatDelayMin = 1.0;
constexpr double RepeatDelayMax = 2.0;
constexpr double DropoutChance = 0.01;
constexpr double DropoutIntervalsMin = 5;
constexpr double DropoutIntervalsMax = 30;
constexpr double IntervalJitter = 0.3;      // each interval is mean * (1 +- jitter)
constexpr double StatusChance = 0.05;       // serial number again, besides at the start
constexpr double WeakBatteryReportChance = 0.25;
constexpr double AlarmChance = 0.02;
constexpr double CloseSensorChance = 0.1;   // near the receiver: reports above 199
constexpr double RssiNoise = 8;

} // namespace

TTrafficRandom::TTrafficRandom(std::uint64_t seed) : FState(seed) {}

// splitmix64: small, fast, and fixed for all time.
std::uint64_t TTrafficRandom::Next()
{
    std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double TTrafficRandom::Uniform(double low, double high)
{
    const double unit = static_cast<double>(Next() >> 11) * 0x1.0p-53;
    return low + (high - low) * unit;
}

int TTrafficRandom::Between(int low, int high)
{
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<int>(Next() % span);
}

bool TTrafficRandom::Chance(double probability)
{
    return Uniform(0, 1) < probability;
}

bool TSensorTraffic::TEvent::operator>(const TEvent& other) const
{
    if (Time != other.Time)
        return Time > other.Time;
    return Order > other.Order;
}

TSensorTraffic::TSensorTraffic(const TTrafficSettings& settings)
    : FSettings(settings), FRandom(settings.Seed)
{
    FSettings.Sensors = std::clamp(FSettings.Sensors, 1, 255);

    // IDs spread over the whole range, as in a real installation, so that
    // both characters of the ID pair vary.
    std::vector<int> ids(255);
    std::iota(ids.begin(), ids.end(), 1);
    for (int i = 0; i < FSettings.Sensors; ++i)
        std::swap(ids[static_cast<std::size_t>(i)],
                  ids[static_cast<std::size_t>(FRandom.Between(i, 254))]);
    ids.resize(static_cast<std::size_t>(FSettings.Sensors));
    std::sort(ids.begin(), ids.end());

    for (int id : ids) {
        TSensor sensor;
        sensor.ID = static_cast<std::uint8_t>(id);
        sensor.SerialNumber = FRandom.Between(10000, 99999);
        sensor.MeanRssi = FRandom.Chance(CloseSensorChance) ? FRandom.Uniform(195, 235)
                                                            : FRandom.Uniform(40, 190);
        const double mode = FRandom.Uniform(0, 1);
        sensor.Flags = mode < 0.8 ? 0 : mode < 0.92 ? 1 : 2;
        FSensors.push_back(sensor);
    }
    // A few sensors with a weak battery, at least one, so that every run
    // shows the low-battery reports.
    const int weak = std::max(1, FSettings.Sensors / 8);
    for (int i = 0; i < weak; ++i)
        FSensors[static_cast<std::size_t>(FRandom.Between(0, FSettings.Sensors - 1))].WeakBattery = true;

    // Sensors were switched on at different moments: their first
    // transmissions are spread over one interval.
    for (int i = 0; i < FSettings.Sensors; ++i)
        Schedule(FRandom.Uniform(0, FSettings.IntervalSeconds), i, false, {});
}

void TSensorTraffic::Schedule(double time, int sensor, bool isRepeat,
                              const TReceiverPacket& packet)
{
    TEvent event;
    event.Time = time;
    event.Order = FOrder++;
    event.Sensor = sensor;
    event.IsRepeat = isRepeat;
    event.Packet = packet;
    FEvents.push(event);
}

std::uint8_t TSensorTraffic::ReportedRssi(const TSensor& sensor)
{
    // The sum of three uniforms is close enough to a bell curve.
    double noise = 0;
    for (int i = 0; i < 3; ++i)
        noise += FRandom.Uniform(-RssiNoise, RssiNoise);
    return static_cast<std::uint8_t>(std::clamp(std::lround(sensor.MeanRssi + noise), 0L, 255L));
}

TReceiverPacket TSensorTraffic::ChoosePacket(TSensor& sensor)
{
    const std::uint8_t rssi = ReportedRssi(sensor);
    const bool eightBit = (sensor.Flags & 0x02) != 0;
    TReceiverPacket packet;
    packet.ID = sensor.ID;
    packet.RSSI = rssi;
    packet.PacketFlags = sensor.Flags;

    // A sensor announces its serial number when it starts, and again now and then.
    if (!sensor.Announced || FRandom.Chance(StatusChance)) {
        sensor.Announced = true;
        return SerialNumberPacket(sensor.ID, rssi, sensor.Flags, sensor.SerialNumber);
    }
    // A low battery or an alarm comes either as a status packet ("B") or as
    // a data packet of the flag's pattern ("A"), half of the time each.
    const auto flagPacket = [&](std::uint8_t statusCode, std::uint8_t pattern) {
        if (FRandom.Chance(0.5)) {
            packet.PacketType = StatusPacketType;
            packet.Data1 = statusCode;
        } else {
            packet.Data1 = packet.Data2 = pattern;
            packet.Data3 = eightBit ? 0x00 : pattern;
        }
        return packet;
    };
    if (sensor.WeakBattery && FRandom.Chance(WeakBatteryReportChance))
        return flagPacket(0xBB, 0xBB);
    if (FRandom.Chance(AlarmChance))
        return flagPacket(0xD0, 0xAA);
    // A reading. Data1 = Data2 = $AA or $BB would read as an alarm or a low
    // battery, which a reading must not.
    packet.Data1 = static_cast<std::uint8_t>(FRandom.Between(0, 255));
    packet.Data2 = static_cast<std::uint8_t>(FRandom.Between(0, 255));
    packet.Data3 = static_cast<std::uint8_t>(FRandom.Between(0, 255));
    if (packet.Data1 == packet.Data2 && (packet.Data1 == 0xAA || packet.Data1 == 0xBB))
        packet.Data2 = static_cast<std::uint8_t>(packet.Data2 + 1);
    return packet;
}

TScheduledPacket TSensorTraffic::Next()
{
    const TEvent event = FEvents.top();
    FEvents.pop();
    if (event.IsRepeat)
        return {event.Time, event.Packet};

    TSensor& sensor = FSensors[static_cast<std::size_t>(event.Sensor)];
    const TReceiverPacket packet = ChoosePacket(sensor);
    if (FRandom.Chance(RepeatChance))
        Schedule(event.Time + FRandom.Uniform(RepeatDelayMin, RepeatDelayMax), event.Sensor, true,
                 packet);
    const double interval = FSettings.IntervalSeconds;
    const double wait = FRandom.Chance(DropoutChance)
        ? interval * FRandom.Uniform(DropoutIntervalsMin, DropoutIntervalsMax)
        : interval * FRandom.Uniform(1 - IntervalJitter, 1 + IntervalJitter);
    Schedule(event.Time + wait, event.Sensor, false, {});
    return {event.Time, packet};
}
