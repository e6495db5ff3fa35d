#include <gtest/gtest.h>

#include <thread>

#include <unistd.h>

#include "link/CManualResetEvent.h"

namespace {

using Result = CManualResetEvent::WaitResult;

TEST(ManualResetEvent, StaysSetUntilReset)
{
    CManualResetEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(CManualResetEvent::INFINITE_WAIT));
    EXPECT_TRUE(event.IsSet());
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.IsSet());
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

// Late enough that the waiters have gone to sleep in the system.
TEST(ManualResetEvent, SetLateWakesSleepingWaiters)
{
    CManualResetEvent event;
    CManualResetEvent other;
    CManualResetEvent stop;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::thread setter([&] {
        usleep(30 * 1000);
        event.Set();
        usleep(30 * 1000);
        stop.Set();
    });
    EXPECT_EQ(other.WaitEither(event, CManualResetEvent::INFINITE_WAIT), Result::Second);
    EXPECT_EQ(stop.WaitWithDescriptor(pipeFds[0], CManualResetEvent::Readiness::Readable,
                                      CManualResetEvent::INFINITE_WAIT),
              Result::First);
    setter.join();
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST(ManualResetEvent, WaitEitherNamesTheSetEvent)
{
    CManualResetEvent first;
    CManualResetEvent second;
    EXPECT_EQ(first.WaitEither(second, 0), Result::Timeout);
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

TEST(ManualResetEvent, WaitWithDescriptorSeesDataHangUpAndTheEvent)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    CManualResetEvent stop;
    const auto readable = CManualResetEvent::Readiness::Readable;
    EXPECT_EQ(stop.WaitWithDescriptor(fds[0], readable, 0), Result::Timeout);
    EXPECT_EQ(stop.WaitWithDescriptor(fds[1], CManualResetEvent::Readiness::Writable, 0), Result::Second);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(stop.WaitWithDescriptor(fds[0], readable, 0), Result::Second);
    stop.Set();
    EXPECT_EQ(stop.WaitWithDescriptor(fds[0], readable, 0), Result::First);
    stop.Reset();
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    close(fds[1]);
    EXPECT_EQ(stop.WaitWithDescriptor(fds[0], readable, 0), Result::Second); // hang-up
    close(fds[0]);
}

} // namespace
