// POSIX signals for CInterruptSignals. The signals are blocked in every
// thread and taken by one thread of their own with sigwait, so no system call
// of the link is cut short and the work need not be signal-safe.
#include "operator/InterruptSignals.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include "operator/CInterruptRequest.h"
#include "operator/ImmediateStop.h"
#include "operator/linux/SignalSafeWrite.h"

namespace {

sigset_t InterruptSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

class CInterruptSignals::Impl {
public:
    Impl(CInterruptRequest& request, std::function<void(int)> onRequest, std::function<std::string()> atOnce)
        : m_request(request), m_onRequest(std::move(onRequest)), m_lastWords(atOnce ? atOnce() : std::string())
    {
        const sigset_t set = InterruptSet();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        m_thread = std::thread([this] { Serve(); });
    }

    ~Impl()
    {
        m_closing = true;
        pthread_kill(m_thread.native_handle(), SIGHUP);
        m_thread.join();
    }

private:
    void Serve()
    {
        const sigset_t set = InterruptSet();
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0)
                continue;
            if (m_closing)
                return;
            if (!m_request.Requested()) {
                m_request.Request(signal);
                if (m_onRequest)
                    m_onRequest(signal);
            } else if (signal == SIGINT) {
                EndAtOnce();
            }
        }
    }

    // Only async-signal-safe calls from here: the other threads go on meanwhile
    // and may hold any lock, the allocator's too.
    [[noreturn]] void EndAtOnce()
    {
        // A unit's prepared record stands in for the last words.
        const bool recorded = CImmediateStop::Instance().HasRecord();
        CImmediateStop::Instance().Run();
        if (!recorded)
            WriteAllSignalSafe(STDOUT_FILENO, m_lastWords.data(), m_lastWords.size());
        static constexpr char AGAIN[] = "Interrupted again: ended at once, without waiting for the command on the line\n";
        WriteAllSignalSafe(STDERR_FILENO, AGAIN, sizeof AGAIN - 1);
        ::_exit(InterruptExitStatus(SIGINT));
    }

    CInterruptRequest& m_request;
    const std::function<void(int)> m_onRequest;
    const std::string m_lastWords; // atOnce(), taken when made
    std::atomic<bool> m_closing{false};
    std::thread m_thread;
};

CInterruptSignals::CInterruptSignals(CInterruptRequest& request, std::function<void(int signal)> onRequest,
                                     std::function<std::string()> atOnce)
    : m_impl(std::make_unique<Impl>(request, std::move(onRequest), std::move(atOnce)))
{
}

CInterruptSignals::~CInterruptSignals() = default;
