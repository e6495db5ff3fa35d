#pragma once

#include <atomic>

// A request to stop, set from outside the work (a signal, the session
// ending) and looked at by the procedures between two commands: the command
// on the line is finished, nothing more is sent. Safe to set from a signal
// handler or any thread.
class CInterruptRequest {
public:
    // reason: what asked, for the report (a signal number on POSIX); not 0.
    void Request(int reason) noexcept
    {
        int none = 0;
        m_reason.compare_exchange_strong(none, reason);
    }
    bool Requested() const noexcept { return m_reason.load() != 0; }
    // The first reason given, 0 while none was.
    int Reason() const noexcept { return m_reason.load(); }

private:
    static_assert(std::atomic<int>::is_always_lock_free);
    std::atomic<int> m_reason{0};
};
