#pragma once

#include <functional>
#include <memory>
#include <string>

class CInterruptRequest;

// The platform's way of asking a tool to stop (SIGINT, SIGTERM and SIGHUP on
// POSIX), turned into a CInterruptRequest. Made first thing in main, before
// any other thread, and kept for the life of the process.
class CInterruptSignals {
public:
    // onRequest runs (on a thread of its own) after the first signal has set
    // the request. A second SIGINT ends the process at once with status 130,
    // after CImmediateStop's actions, writing atOnce() to standard output (when
    // it gives anything; taken here, as nothing may be built at the end) and a
    // line to standard error.
    CInterruptSignals(CInterruptRequest& request, std::function<void(int signal)> onRequest,
                      std::function<std::string()> atOnce = {});
    ~CInterruptSignals();

    CInterruptSignals(const CInterruptSignals&) = delete;
    CInterruptSignals& operator=(const CInterruptSignals&) = delete;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// The exit status of a tool ended by the signal: 128 + its number (130, 143, 129).
int InterruptExitStatus(int signal);
// Its name, as "SIGINT".
std::string InterruptName(int signal);
