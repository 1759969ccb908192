#pragma once

// The simulated sensor network: what a receiver would hear, packet by packet,
// with the time at which it hears each one. The same seed always gives the
// same sequence, so a run can be repeated exactly.

#include "acquisition/PacketEncoder.h"

#include <cstdint>
#include <queue>
#include <vector>

struct TTrafficSettings {
    int Sensors = 20;               // 1..255
    double IntervalSeconds = 30;    // mean time between one sensor's transmissions
    std::uint64_t Seed = 1;
};

struct TScheduledPacket {
    double Time = 0;                // seconds since the simulation started
    TReceiverPacket Packet;
};

// A small random source whose output depends only on the seed: the
// distributions of <random> may differ between library versions.
class TTrafficRandom {
public:
    explicit TTrafficRandom(std::uint64_t seed);
    double Uniform(double low, double high);
    int Between(int low, int high);     // both ends included
    bool Chance(double probability);

private:
    std::uint64_t Next();
    std::uint64_t FState;
};

class TSensorTraffic {
public:
    explicit TSensorTraffic(const TTrafficSettings& settings);

    // The next packet the receiver hears; times never go backwards.
    TScheduledPacket Next();

private:
    struct TSensor {
        std::uint8_t ID = 0;
        int SerialNumber = 0;
        double MeanRssi = 0;
        std::uint8_t Flags = 0;
        bool WeakBattery = false;
        bool Announced = false;
    };
    struct TEvent {
        double Time = 0;
        std::uint64_t Order = 0;    // ties in time keep the order of scheduling
        int Sensor = 0;
        bool IsRepeat = false;
        TReceiverPacket Packet;     // only for repeats
        bool operator>(const TEvent& other) const;
    };

    void Schedule(double time, int sensor, bool isRepeat, const TReceiverPacket& packet);
    TReceiverPacket ChoosePacket(TSensor& sensor);
    std::uint8_t ReportedRssi(const TSensor& sensor);

    TTrafficSettings FSettings;
    TTrafficRandom FRandom;
    std::vector<TSensor> FSensors;
    std::priority_queue<TEvent, std::vector<TEvent>, std::greater<TEvent>> FEvents;
    std::uint64_t FOrder = 0;
};
