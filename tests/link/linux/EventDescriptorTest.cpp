// The event waited on beside a descriptor: data, hang-up, and the event itself.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <unistd.h>

#include "link/CManualResetEvent.h"

namespace {

using Result = CManualResetEvent::WaitResult;
using namespace std::chrono_literals;

TEST(EventDescriptor, WaitWithDescriptorSeesDataHangUpAndTheEvent)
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

// Late enough that the waiter has gone to sleep in the system beside the descriptor.
TEST(EventDescriptor, SetLateWakesAWaiterBesideADescriptor)
{
    CManualResetEvent stop;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::thread setter([&] {
        std::this_thread::sleep_for(30ms);
        stop.Set();
    });
    EXPECT_EQ(stop.WaitWithDescriptor(pipeFds[0], CManualResetEvent::Readiness::Readable,
                                      CManualResetEvent::INFINITE_WAIT),
              Result::First);
    setter.join();
    close(pipeFds[0]);
    close(pipeFds[1]);
}

} // namespace
