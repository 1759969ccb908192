#pragma once

// How the file routines meet a file that is busy or briefly unreadable:
// they try again, a fixed number of times, with the user interface kept
// alive in between. Every reader and writer that retries uses this policy.

#include "support/MessagePump.h"

#include <utility>

constexpr int FileAccessAttempts = 100;
constexpr int FileRetryDelayMs = 10;

// Calls attempt (returning true on success) up to FileAccessAttempts times
// until it succeeds; after every failed call, the last one included, waits
// FileRetryDelayMs with messages processed. True when a call succeeded.
// An exception from attempt ends the retries and propagates.
template <typename TAttempt>
bool RetryFileAccess(TAttempt&& attempt)
{
    for (int tries = 0; tries < FileAccessAttempts; ++tries) {
        if (std::forward<TAttempt>(attempt)())
            return true;
        WaitProcessingMessages(FileRetryDelayMs);
    }
    return false;
}
