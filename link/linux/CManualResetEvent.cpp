#include "link/CManualResetEvent.h"

#include <cerrno>
#include <chrono>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr NativeHandle NO_DESCRIPTOR = -1;

// Milliseconds left until the deadline, in poll's terms (-1: no limit).
int RemainingMs(std::uint32_t timeoutMs, std::chrono::steady_clock::time_point deadline)
{
    if (timeoutMs == CManualResetEvent::INFINITE_WAIT)
        return -1;
    // Rounded up: 0.4 ms left cut down to 0 would end the wait before its deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

CManualResetEvent::CManualResetEvent()
    : m_handle(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

CManualResetEvent::~CManualResetEvent()
{
    if (m_handle >= 0)
        close(static_cast<int>(m_handle));
}

void CManualResetEvent::Set()
{
    std::lock_guard lock(m_mutex);
    // Sleepers already there were signalled by the first Set, and later ones signal for themselves
    // in BeginSleep.
    if (m_set.load(std::memory_order_relaxed))
        return;
    m_set.store(true, std::memory_order_release);
    if (m_sleepers > 0)
        Signal();
}

void CManualResetEvent::Reset()
{
    std::lock_guard lock(m_mutex);
    m_set.store(false, std::memory_order_relaxed);
    if (!m_signalled)
        return;
    m_signalled = false;
    std::uint64_t count = 0;
    while (read(static_cast<int>(m_handle), &count, sizeof count) < 0 && errno == EINTR) {
    }
}

// Called with m_mutex held. m_signalled allows one write until the next Reset, whose single read
// then empties the descriptor.
void CManualResetEvent::Signal()
{
    if (m_signalled)
        return;
    m_signalled = true;
    const std::uint64_t one = 1;
    while (write(static_cast<int>(m_handle), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// Counting the sleeper and looking at the flag under one lock closes the gap before poll: an
// earlier Set is seen here, and a later one sees the sleeper and writes.
void CManualResetEvent::BeginSleep()
{
    std::lock_guard lock(m_mutex);
    ++m_sleepers;
    if (m_set.load(std::memory_order_relaxed))
        Signal();
}

void CManualResetEvent::EndSleep()
{
    std::lock_guard lock(m_mutex);
    --m_sleepers;
}

bool CManualResetEvent::IsSet() const
{
    return m_set.load(std::memory_order_acquire);
}

bool CManualResetEvent::Wait(std::uint32_t timeoutMs)
{
    return WaitOn(nullptr, NO_DESCRIPTOR, Readiness::Readable, timeoutMs) == WaitResult::First;
}

CManualResetEvent::WaitResult CManualResetEvent::WaitEither(CManualResetEvent& other, std::uint32_t timeoutMs)
{
    return WaitOn(&other, NO_DESCRIPTOR, Readiness::Readable, timeoutMs);
}

CManualResetEvent::WaitResult CManualResetEvent::WaitWithDescriptor(NativeHandle descriptor, Readiness readiness,
                                                                    std::uint32_t timeoutMs)
{
    return WaitOn(nullptr, descriptor, readiness, timeoutMs);
}

CManualResetEvent::WaitResult CManualResetEvent::WaitOn(CManualResetEvent* other, NativeHandle descriptor,
                                                        Readiness readiness, std::uint32_t timeoutMs)
{
    if (m_handle < 0 || (other && other->m_handle < 0))
        return WaitResult::Failed;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs == INFINITE_WAIT ? 0 : timeoutMs);
    pollfd fds[2] = {{static_cast<int>(m_handle), POLLIN, 0}, {-1, 0, 0}};
    if (other)
        fds[1] = {static_cast<int>(other->m_handle), POLLIN, 0};
    else if (descriptor != NO_DESCRIPTOR)
        fds[1] = {static_cast<int>(descriptor),
                  static_cast<short>(readiness == Readiness::Readable   ? POLLIN
                                     : readiness == Readiness::Writable ? POLLOUT
                                                                        : 0),
                  0};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;

    bool polled = false;
    for (;;) {
        if (IsSet())
            return WaitResult::First;
        if (other && other->IsSet())
            return WaitResult::Second;
        const int leftMs = RemainingMs(timeoutMs, deadline);
        if (polled && leftMs == 0)
            return WaitResult::Timeout;
        BeginSleep();
        if (other)
            other->BeginSleep();
        const int ready = poll(fds, count, leftMs);
        const int error = errno;
        EndSleep();
        if (other)
            other->EndSleep();
        polled = true;
        if (ready < 0 && error != EINTR)
            return WaitResult::Failed;
        // The flags, not the event descriptors, decide (at the top): an event
        // reset between the poll and here is no longer set, and the wait goes on.
        if (ready > 0 && !IsSet() && !other && count == 2 && fds[1].revents != 0)
            return WaitResult::Second;
    }
}
