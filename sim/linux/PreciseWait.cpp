/*
 * Timed waits that a descriptor can cut short, and the eventfd wrapper that supplies one.
 * WaitUntil polls while the deadline is far, then sleeps on the absolute clock and spins the last
 * stretch.
 */
#include "sim/PreciseWait.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Below this the wait is slept to the microsecond rather than polled to the millisecond.
constexpr auto POLL_LIMIT = 2ms;
// The last stretch is spun, since a sleep can overshoot by tens of microseconds.
constexpr auto SPIN_TAIL = 60us;

bool Readable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, timeoutMs) > 0 && (entry.revents & POLLIN);
}

void SleepUntil(SimClock::time_point when)
{
    const auto sinceStart = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
    timespec at{};
    at.tv_sec = static_cast<time_t>(sinceStart.count() / 1000000000);
    at.tv_nsec = static_cast<long>(sinceStart.count() % 1000000000);
    // The time is absolute, so starting again after a signal does not lengthen the sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

} // namespace

void UsePreciseTimers()
{
    // The slack is in nanoseconds and set for the calling thread only; 0 would restore the
    // default.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

bool WaitUntil(SimClock::time_point deadline, int wakeFd)
{
    for (;;) {
        const auto now = SimClock::now();
        if (now >= deadline)
            return true;
        const auto remaining = deadline - now;
        if (remaining > POLL_LIMIT) {
            // With 10 ms left this polls for about 9; above the 2 ms limit the result is at least
            // 1, so the loop does not spin.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(remaining - 1ms);
            if (Readable(wakeFd, static_cast<int>(ms.count())))
                return false;
            continue;
        }
        // The last look at wakeFd: a later signal stays readable for the caller's next poll.
        if (Readable(wakeFd, 0))
            return false;
        if (remaining > SPIN_TAIL)
            SleepUntil(deadline - SPIN_TAIL);
        while (SimClock::now() < deadline) {
        }
        return true;
    }
}

CWakeup::CWakeup()
    : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

CWakeup::~CWakeup()
{
    if (m_fd >= 0)
        close(m_fd);
}

void CWakeup::Signal()
{
    const std::uint64_t one = 1;
    while (write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void CWakeup::Drain()
{
    std::uint64_t count = 0;
    // One read clears all signals so far; with none pending, the non-blocking read fails at once.
    while (read(m_fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}
