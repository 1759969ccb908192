#pragma once

// While it lives, every retry wait of the file routines takes exactly one
// round of messages and no real time, and the rounds are counted: a test
// of a file that stays busy runs at once and can tell how often it waited.
// Puts the system's tick counter and message processing back when it goes.

#include "support/FileRetry.h"

#include <cstdint>
#include <functional>

class TInstantRetries {
public:
    TInstantRetries()
    {
        SetTickSource([this] { return FTicks += FileRetryDelayMs; });
        SetMessagePump([this] {
            ++Waits;
            if (OnWait)
                OnWait();
        });
    }
    ~TInstantRetries()
    {
        SetTickSource({});
        SetMessagePump({});
    }
    TInstantRetries(const TInstantRetries&) = delete;
    TInstantRetries& operator=(const TInstantRetries&) = delete;

    // Rounds of messages processed so far.
    int Waits = 0;
    // Runs in every round, after Waits has counted it.
    std::function<void()> OnWait;

private:
    std::uint32_t FTicks = 0;
};
