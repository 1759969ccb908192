#include "support/KestrixBasicLibrary.h"

#include <gtest/gtest.h>

namespace {

// A fake counter that advances by one step at every reading.
struct SteppingTicks {
    std::uint32_t now;
    std::uint32_t step;
    std::uint32_t operator()() { return now += step; }
};

class WaitTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetTickSource({});
        SetMessagePump({});
    }
    int pumped = 0;
};

} // namespace

TEST_F(WaitTest, ProcessesMessagesUntilTheTimeIsUp)
{
    SteppingTicks ticks{1000, 2};
    SetTickSource([&ticks] { return ticks(); });
    SetMessagePump([this] { ++pumped; });
    WaitProcessingMessages(10);
    // Start reading 1002; readings 1004..1012 after each pump: 5 rounds.
    EXPECT_EQ(pumped, 5);
}

TEST_F(WaitTest, ZeroWaitStillProcessesOnce)
{
    SetMessagePump([this] { ++pumped; });
    WaitProcessingMessages(0);
    EXPECT_EQ(pumped, 1);
}

TEST_F(WaitTest, CounterWrapEndsTheWaitEarly)
{
    SteppingTicks ticks{0xFFFFFFF0u, 4};
    SetTickSource([&ticks] { return ticks(); });
    SetMessagePump([this] { ++pumped; });
    WaitProcessingMessages(1000);
    // Start 0xFFFFFFF4; F8, FC, then 0x00000000 is below the start: stop.
    EXPECT_EQ(pumped, 3);
}
