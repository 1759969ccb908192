#pragma once

// Waiting with the user interface kept alive: the window layer's message
// processing and the millisecond tick counter that the waits measure.

#include <cstdint>
#include <functional>

// The window layer installs a routine that processes pending window events;
// without one, waiting just sleeps briefly.
void SetMessagePump(std::function<void()> pump);
void ProcessMessages();

// Millisecond tick counter (unsigned 32-bit, wraps to 0). Replaceable for
// tests; an empty function restores the system's counter.
void SetTickSource(std::function<std::uint32_t()> source);
std::uint32_t GetTickCount();

// Processes messages until at least milliseconds ticks have elapsed, or
// the tick counter wraps; processes them at least once.
void WaitProcessingMessages(std::uint32_t milliseconds);
