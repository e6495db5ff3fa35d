#pragma once

#include <chrono>

// Waits for the serving thread: close to the microsecond, yet ended at once
// when the wake-up descriptor becomes readable.
using SimClock = std::chrono::steady_clock; // CLOCK_MONOTONIC

// Asks the kernel not to coalesce this thread's timers, so short sleeps end on time.
void UsePreciseTimers();

// True at deadline; false as soon as wakeFd is readable (a stop or a hang-up is asked for).
bool WaitUntil(SimClock::time_point deadline, int wakeFd);

// An eventfd that wakes the serving thread out of poll and WaitUntil.
class CWakeup {
public:
    CWakeup();
    ~CWakeup();

    CWakeup(const CWakeup&) = delete;
    CWakeup& operator=(const CWakeup&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    void Signal();
    void Drain();

private:
    int m_fd = -1;
};
