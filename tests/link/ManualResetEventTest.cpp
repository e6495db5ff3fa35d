// The event as every platform has it; waiting beside a descriptor or a
// handle is tried in tests/link/linux and tests/link/windows.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "link/CManualResetEvent.h"

namespace {

using Result = CManualResetEvent::WaitResult;
using namespace std::chrono_literals;

TEST(ManualResetEvent, StaysSetUntilReset)
{
    CManualResetEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0)) << "a manual-reset event is not consumed by a wait";
    EXPECT_TRUE(event.Wait(CManualResetEvent::INFINITE_WAIT));
    EXPECT_TRUE(event.IsSet());
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(10));
}

TEST(ManualResetEvent, WaitTimesOutWhenNotSet)
{
    CManualResetEvent event;
    EXPECT_FALSE(event.Wait(20));
}

TEST(ManualResetEvent, SetFromAnotherThreadEndsAnEndlessWait)
{
    CManualResetEvent event;
    int value = 0;
    std::thread setter([&] {
        value = 42; // ordered before the waiter's read by the event
        event.Set();
    });
    ASSERT_TRUE(event.Wait(CManualResetEvent::INFINITE_WAIT));
    EXPECT_EQ(value, 42);
    setter.join();
}

// Late enough that the waiter has gone to sleep in the system.
TEST(ManualResetEvent, SetLateWakesASleepingWaiter)
{
    CManualResetEvent event;
    CManualResetEvent other;
    std::thread setter([&] {
        std::this_thread::sleep_for(30ms);
        event.Set();
    });
    EXPECT_EQ(other.WaitEither(event, CManualResetEvent::INFINITE_WAIT), Result::Second);
    setter.join();
}

TEST(ManualResetEvent, WaitEitherNamesTheSetOneAndThisOneWinsATie)
{
    CManualResetEvent first;
    CManualResetEvent second;
    EXPECT_EQ(first.WaitEither(second, 0), Result::Timeout);
    EXPECT_EQ(first.WaitEither(second, 10), Result::Timeout);
    second.Set();
    EXPECT_EQ(first.WaitEither(second, 0), Result::Second);
    first.Set();
    EXPECT_EQ(first.WaitEither(second, 0), Result::First);
    first.Reset();
    second.Reset();
    std::thread setter([&] { second.Set(); });
    EXPECT_EQ(first.WaitEither(second, CManualResetEvent::INFINITE_WAIT), Result::Second);
    setter.join();
}

} // namespace
