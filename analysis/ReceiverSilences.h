#pragma once

// Receiver silences: stretches of more than the gap setting in which the
// receiver heard no sensor at all (a cable knocked out, the computer
// asleep). The rule lives here only: the timeline marks them and the
// verdicts leave them out of every sensor's judgement.

#include <cstdint>
#include <vector>

// From the last line heard before the silence to the first line after it,
// record seconds.
struct TReceiverSilence {
    std::int64_t From = 0;
    std::int64_t To = 0;

    std::int64_t Seconds() const { return To - From; }
    bool operator==(const TReceiverSilence&) const = default;
};

// Whether the receiver was silent between a line at previousLineTime and
// the next line of the file, at lineTime: for longer than the gap setting.
// Lines out of time order (a clock set back) make no silence.
[[gnu::always_inline]] inline bool IsReceiverSilence(std::int64_t previousLineTime,
                                                     std::int64_t lineTime, std::int32_t gapSeconds)
{
    return lineTime - previousLineTime > gapSeconds;
}

// The seconds of silences (ascending, apart) that lie within [from, to];
// a silence reaching out of it counts with its part inside.
inline std::int64_t SilentSecondsWithin(const std::vector<TReceiverSilence>& silences, std::int64_t from,
                                        std::int64_t to)
{
    std::int64_t seconds = 0;
    for (const TReceiverSilence& silence : silences) {
        const std::int64_t a = silence.From > from ? silence.From : from;
        const std::int64_t b = silence.To < to ? silence.To : to;
        if (b > a)
            seconds += b - a;
    }
    return seconds;
}
