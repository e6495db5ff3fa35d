#include "link/CManualResetEvent.h"

#include <windows.h>

// The Win32 manual-reset event is the state; the flag mirrors it for IsSet
// without a system call. Both change together under the mutex.

namespace {

HANDLE AsHandle(NativeHandle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

CManualResetEvent::CManualResetEvent()
    : m_handle(reinterpret_cast<NativeHandle>(CreateEventA(nullptr, TRUE, FALSE, nullptr)))
{
}

CManualResetEvent::~CManualResetEvent()
{
    if (m_handle != 0)
        CloseHandle(AsHandle(m_handle));
}

void CManualResetEvent::Set()
{
    std::lock_guard lock(m_mutex);
    m_set.store(true, std::memory_order_release);
    SetEvent(AsHandle(m_handle));
}

void CManualResetEvent::Reset()
{
    std::lock_guard lock(m_mutex);
    m_set.store(false, std::memory_order_relaxed);
    ResetEvent(AsHandle(m_handle));
}

bool CManualResetEvent::IsSet() const
{
    return m_set.load(std::memory_order_acquire);
}

bool CManualResetEvent::Wait(std::uint32_t timeoutMs)
{
    return WaitOn(nullptr, 0, Readiness::Readable, timeoutMs) == WaitResult::First;
}

CManualResetEvent::WaitResult CManualResetEvent::WaitEither(CManualResetEvent& other, std::uint32_t timeoutMs)
{
    return WaitOn(&other, 0, Readiness::Readable, timeoutMs);
}

// The descriptor is a waitable handle (an overlapped operation's event): ready
// when signalled, whatever the readiness asked for.
CManualResetEvent::WaitResult CManualResetEvent::WaitWithDescriptor(NativeHandle descriptor, Readiness readiness,
                                                                    std::uint32_t timeoutMs)
{
    return WaitOn(nullptr, descriptor, readiness, timeoutMs);
}

CManualResetEvent::WaitResult CManualResetEvent::WaitOn(CManualResetEvent* other, NativeHandle descriptor,
                                                        Readiness, std::uint32_t timeoutMs)
{
    if (m_handle == 0 || (other && other->m_handle == 0))
        return WaitResult::Failed;
    HANDLE handles[2] = {AsHandle(m_handle), nullptr};
    DWORD count = 1;
    if (other)
        handles[count++] = AsHandle(other->m_handle);
    else if (descriptor != 0)
        handles[count++] = AsHandle(descriptor);
    // Of two signalled objects WaitForMultipleObjects names the first: this event wins a tie.
    const DWORD waited = WaitForMultipleObjects(count, handles, FALSE, timeoutMs == INFINITE_WAIT ? INFINITE : timeoutMs);
    if (waited == WAIT_OBJECT_0)
        return WaitResult::First;
    if (waited == WAIT_OBJECT_0 + 1)
        return WaitResult::Second;
    if (waited == WAIT_TIMEOUT)
        return WaitResult::Timeout;
    return WaitResult::Failed;
}
