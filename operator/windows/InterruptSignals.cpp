// The console's control events for CInterruptSignals: Ctrl+C and Ctrl+Break
// as SIGINT, the console closed as SIGHUP, log-off and shut-down as SIGTERM.
// Windows runs the handler on a thread of its own, as the POSIX side's sigwait thread.
#include "operator/InterruptSignals.h"

#include <atomic>
#include <cstdio>

#include <io.h>
#include <windows.h>

#include "operator/CInterruptRequest.h"
#include "operator/ImmediateStop.h"

namespace {

// The POSIX numbers, so the exit statuses are the same on both systems.
constexpr int SIGNAL_HANGUP = 1;
constexpr int SIGNAL_INTERRUPT = 2;
constexpr int SIGNAL_TERMINATE = 15;

// _write may take fewer bytes than asked, so the loop goes on from what is done; an error or a
// write of nothing ends it.
void WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const int n = _write(fd, text.data() + done, static_cast<unsigned>(text.size() - done));
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

int SignalOf(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return SIGNAL_INTERRUPT;
    case CTRL_CLOSE_EVENT:
        return SIGNAL_HANGUP;
    default:
        return SIGNAL_TERMINATE;
    }
}

} // namespace

class CInterruptSignals::Impl {
public:
    Impl(CInterruptRequest& request, std::function<void(int)> onRequest, std::function<std::string()> atOnce)
        : m_request(request), m_onRequest(std::move(onRequest)), m_atOnce(std::move(atOnce))
    {
        // Set before the handler is registered, since an event may come at once; the destructor
        // goes in the reverse order.
        s_current.store(this);
        SetConsoleCtrlHandler(&Impl::Handle, TRUE);
    }

    ~Impl()
    {
        SetConsoleCtrlHandler(&Impl::Handle, FALSE);
        s_current.store(nullptr);
    }

private:
    // Windows hands the handler only the event, so the object is reached through s_current. FALSE
    // passes the event on to the next handler.
    static BOOL WINAPI Handle(DWORD event)
    {
        Impl* self = s_current.load();
        if (!self)
            return FALSE;
        const int signal = SignalOf(event);
        // The first event of whichever kind sets the request and runs m_onRequest on this thread.
        // After that only SIGINT acts: Ctrl+C twice ends the process, Ctrl+C and then a log-off
        // does not come to EndAtOnce.
        if (!self->m_request.Requested()) {
            self->m_request.Request(signal);
            if (self->m_onRequest)
                self->m_onRequest(signal);
        } else if (signal == SIGNAL_INTERRUPT) {
            self->EndAtOnce();
        }
        // Counts the event as handled, so the default handler, which would end the process on
        // Ctrl+C, is not reached.
        return TRUE;
    }

    [[noreturn]] void EndAtOnce()
    {
        // A unit's prepared record stands in for the last words.
        const bool recorded = CImmediateStop::Instance().HasRecord();
        CImmediateStop::Instance().Run();
        const std::string last = m_atOnce && !recorded ? m_atOnce() : std::string();
        if (!last.empty())
            WriteAll(1, last);
        WriteAll(2, "Interrupted again: ended at once, without waiting for the command on the line\n");
        ExitProcess(static_cast<UINT>(InterruptExitStatus(SIGNAL_INTERRUPT)));
    }

    static inline std::atomic<Impl*> s_current{nullptr};

    CInterruptRequest& m_request;
    const std::function<void(int)> m_onRequest;
    const std::function<std::string()> m_atOnce;
};

CInterruptSignals::CInterruptSignals(CInterruptRequest& request, std::function<void(int signal)> onRequest,
                                     std::function<std::string()> atOnce)
    : m_impl(std::make_unique<Impl>(request, std::move(onRequest), std::move(atOnce)))
{
}

// Defaulted here, where Impl is complete, as unique_ptr needs that to delete it.
CInterruptSignals::~CInterruptSignals() = default;
