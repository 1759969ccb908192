/*
 * Keeps two replaceable hooks, the message pump and the tick source, each in a function-local
 * static so that it exists before its first use. WaitProcessingMessages pumps until the tick
 * source shows enough time gone.
 */
#include "support/MessagePump.h"

#include <chrono>
#include <thread>
#include <utility>

namespace {

std::function<void()>& Pump()
{
    static std::function<void()> pump;
    return pump;
}

std::function<std::uint32_t()>& TickSource()
{
    static std::function<std::uint32_t()> source;
    return source;
}

std::uint32_t SystemTicks()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Truncated to 32 bits, so the count wraps about every 49.7 days.
    return static_cast<std::uint32_t>(ms);
}

} // namespace

void SetMessagePump(std::function<void()> pump)
{
    Pump() = std::move(pump);
}

void ProcessMessages()
{
    // Without a pump, the 1 ms sleep keeps a wait loop from spinning.
    if (Pump())
        Pump()();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SetTickSource(std::function<std::uint32_t()> source)
{
    TickSource() = std::move(source);
}

std::uint32_t GetTickCount()
{
    return TickSource() ? TickSource()() : SystemTicks();
}

void WaitProcessingMessages(std::uint32_t milliseconds)
{
    const std::uint32_t start = GetTickCount();
    for (;;) {
        ProcessMessages();
        const std::uint32_t now = GetTickCount();
        // A counter that wrapped around ends the wait early.
        if (now < start || now - start >= milliseconds)
            return;
    }
}
