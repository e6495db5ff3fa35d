#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <windows.h>

#include "link/CManualResetEvent.h"

namespace {

using Result = CManualResetEvent::WaitResult;
using namespace std::chrono_literals;

TEST(WindowsEvent, StaysSetUntilReset)
{
    CManualResetEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0)) << "a manual-reset event is not consumed by a wait";
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(10));
}

TEST(WindowsEvent, WaitEitherNamesTheSetOneAndThisOneWinsATie)
{
    CManualResetEvent first;
    CManualResetEvent second;
    EXPECT_EQ(first.WaitEither(second, 10), Result::Timeout);
    second.Set();
    EXPECT_EQ(first.WaitEither(second, 0), Result::Second);
    first.Set();
    EXPECT_EQ(first.WaitEither(second, 0), Result::First);
}

TEST(WindowsEvent, ASetFromAnotherThreadEndsAnEndlessWait)
{
    CManualResetEvent stop;
    CManualResetEvent other;
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        other.Set();
    });
    EXPECT_EQ(stop.WaitEither(other, CManualResetEvent::INFINITE_WAIT), Result::Second);
    setter.join();
}

TEST(WindowsEvent, WaitsBesideAWaitableHandle)
{
    CManualResetEvent stop;
    const HANDLE io = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(io, nullptr);
    const auto handle = reinterpret_cast<NativeHandle>(io);
    EXPECT_EQ(stop.WaitWithDescriptor(handle, CManualResetEvent::Readiness::Readable, 10), Result::Timeout);
    SetEvent(io);
    EXPECT_EQ(stop.WaitWithDescriptor(handle, CManualResetEvent::Readiness::Readable, 0), Result::Second);
    stop.Set();
    EXPECT_EQ(stop.WaitWithDescriptor(handle, CManualResetEvent::Readiness::Readable, 0), Result::First);
    CloseHandle(io);
}

} // namespace
