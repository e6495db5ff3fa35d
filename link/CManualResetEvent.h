#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// A descriptor or handle of the platform that a wait can watch beside an event.
using NativeHandle = std::intptr_t;

// An event that stays set until it is reset, waitable together with another
// event or with a platform descriptor. The link's threads and the procedure's
// thread meet only through these.
class CManualResetEvent {
public:
    static constexpr std::uint32_t INFINITE_WAIT = UINT32_MAX;

    enum class WaitResult { First, Second, Timeout, Failed };
    // HangUp: only a hang-up or an error, leaving any input to another reader.
    enum class Readiness { Readable, Writable, HangUp };

    CManualResetEvent();
    ~CManualResetEvent();

    CManualResetEvent(const CManualResetEvent&) = delete;
    CManualResetEvent& operator=(const CManualResetEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // True when the event is set, or becomes set within timeoutMs.
    bool Wait(std::uint32_t timeoutMs);

    // First when this event is set, Second when the other one is (this one wins a tie).
    WaitResult WaitEither(CManualResetEvent& other, std::uint32_t timeoutMs);

    // First when this event is set, Second when the descriptor is ready as asked
    // (a hang-up or an error on it counts as ready, so the reader learns of it).
    WaitResult WaitWithDescriptor(NativeHandle descriptor, Readiness readiness, std::uint32_t timeoutMs);

private:
    // The platform's wait over this event and one more object; other is null or the second event.
    WaitResult WaitOn(CManualResetEvent* other, NativeHandle descriptor, Readiness readiness,
                      std::uint32_t timeoutMs);

    // A waiter about to sleep on the platform object, and back from it.
    void BeginSleep();
    void EndSleep();
    // Makes the platform object signalled (under m_mutex).
    void Signal();

    // Keeps the flag and the platform object in step. The flag is written
    // under it and read without it; it orders the memory of the setter before
    // the waiter that sees it.
    std::mutex m_mutex;
    std::atomic<bool> m_set {false};
    // The platform object is signalled only for sleeping waiters, so that
    // setting and resetting cost no system call while no one sleeps.
    int m_sleepers = 0;
    bool m_signalled = false;
    NativeHandle m_handle;
};
