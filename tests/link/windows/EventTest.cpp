// The event waited on beside a waitable handle; the event alone is tried in tests/link.
#include <gtest/gtest.h>

#include <windows.h>

#include "link/CManualResetEvent.h"

namespace {

using Result = CManualResetEvent::WaitResult;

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
