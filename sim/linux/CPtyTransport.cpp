/*
 * Serves a chip line over a pseudo-terminal. One thread runs Serve, which polls the wake-up
 * descriptor and the master and passes incoming bytes to the CChipLine together with this
 * transport. Stop and RequestHangUp come from other threads: they set a flag under m_mutex and
 * signal m_wakeup, and TakeRequests acts on it in the serving thread. Open must succeed before
 * Serve, and Close belongs after Serve has returned.
 */
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <unistd.h>

#include "sim/CChipTransport.h"
#include "sim/CPtyPair.h"
#include "sim/LineSpeed.h"
#include "sim/LinkPath.h"

namespace {

constexpr std::size_t READ_CHUNK = 4096;

// The chip on the master side of a pseudo-terminal; the tool opens the slave.
class CPtyTransport : public CChipTransport {
public:
    CPtyTransport(std::string linkPath, std::function<void(const std::string&)> newPath)
        : m_linkPath(std::move(linkPath)), m_newPath(std::move(newPath))
    {
    }

    bool Open(std::string* error) override
    {
        if (!m_wakeup.IsValid()) {
            if (error)
                *error = "cannot make the wake-up descriptor";
            return false;
        }
        if (!m_pty.Open(error))
            return false;
        if (!m_linkPath.empty() && !PointLink(m_linkPath, m_pty.SlavePath(), error)) {
            // A failed link undoes the pseudo-terminal, so a failed Open leaves nothing open.
            m_pty.Close();
            return false;
        }
        std::lock_guard lock(m_mutex);
        m_stopAsked = false;
        m_hangUpAsked = false;
        // Set here rather than in Serve, so a hang-up asked for before the thread gets going is
        // waited for, not dropped.
        m_serving = true;
        // Called with m_mutex held, here and in HangUp: the callback must not call Stop,
        // RequestHangUp or ReleaseExclusive, which lock it again.
        m_newPath(m_pty.SlavePath());
        return true;
    }

    void Serve(CChipLine& line) override
    {
        m_line = &line;
        UsePreciseTimers();
        for (;;) {
            pollfd fds[2] = {{m_wakeup.Fd(), POLLIN, 0}, {m_pty.Master(), POLLIN, 0}};
            // After a hang-up that could not open a new pair there is no master, and only the
            // wake-up descriptor is polled.
            const nfds_t count = m_pty.IsOpen() ? 2 : 1;
            if (poll(fds, count, -1) < 0 && errno != EINTR)
                break;
            if ((fds[0].revents & POLLIN) && !TakeRequests())
                break;
            // TakeRequests may have swapped the pair since poll. The old revents then lead at most
            // to a read on the new master, which is non-blocking and returns at once if empty.
            if (count < 2 || !m_pty.IsOpen())
                continue;
            if (fds[1].revents & POLLIN) {
                const ssize_t got = read(m_pty.Master(), m_input, sizeof m_input);
                if (got > 0)
                    line.Receive(m_input, static_cast<std::size_t>(got), SimClock::now(), *this);
            } else if (fds[1].revents & (POLLHUP | POLLERR)) {
                // Not expected while the chip holds a slave descriptor; never spin on it.
                ::WaitUntil(SimClock::now() + std::chrono::milliseconds(10), m_wakeup.Fd());
            }
        }
        std::lock_guard lock(m_mutex);
        // Frees callers still waiting in RequestHangUp, since no hang-up will be played any more.
        m_serving = false;
        m_changed.notify_all();
    }

    void Stop() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopAsked = true;
        }
        m_wakeup.Signal();
    }

    void RequestHangUp() override
    {
        std::unique_lock lock(m_mutex);
        if (!m_serving)
            return;
        // Waits for a count, not a flag: with 2 done, it returns once the count reaches 3. Callers
        // that ask before the thread takes the request share one hang-up. Calling this on the
        // serving thread would block it on itself.
        const unsigned long target = m_hangUpsDone + 1;
        m_hangUpAsked = true;
        m_wakeup.Signal();
        m_changed.wait(lock, [&] { return m_hangUpsDone >= target || !m_serving; });
    }

    void ReleaseExclusive() override
    {
        std::lock_guard lock(m_mutex);
        m_pty.ReleaseExclusive();
    }

    void Close() override
    {
        m_wakeup.Drain();
        // Must come before m_pty.Close, which clears the slave path RemoveLink compares with.
        if (!m_linkPath.empty())
            RemoveLink(m_linkPath, m_pty.SlavePath());
        m_pty.Close();
    }

    bool Write(const std::uint8_t* data, std::size_t n) override
    {
        while (n > 0) {
            const ssize_t done = write(m_pty.Master(), data, n);
            if (done > 0) {
                data += done;
                n -= static_cast<std::size_t>(done);
                continue;
            }
            if (done < 0 && errno == EINTR)
                continue;
            if (done < 0 && errno != EAGAIN)
                return false;
            // The tool's input queue is full: wait until it reads, or until asked to stop.
            pollfd fds[2] = {{m_wakeup.Fd(), POLLIN, 0}, {m_pty.Master(), POLLOUT, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                return false;
            // The descriptor is not drained here, so Serve still finds the request at its next
            // poll.
            if (fds[0].revents & POLLIN)
                return false;
        }
        return true;
    }

    bool WaitUntil(SimClock::time_point deadline) override { return ::WaitUntil(deadline, m_wakeup.Fd()); }

    unsigned Speed() override { return ReadLineSpeed(m_pty.Master()); }

    // The line is pulled: the new pseudo-terminal and the link are ready before
    // the old master closes, so a tool that reacts to the hang-up finds the new port.
    void HangUp() override
    {
        CPtyPair fresh;
        std::string error;
        const bool opened = fresh.Open(&error);
        if (opened) {
            if (!m_linkPath.empty())
                PointLink(m_linkPath, fresh.SlavePath(), &error);
            std::lock_guard lock(m_mutex);
            m_newPath(fresh.SlavePath());
        }
        // Without a fresh pair the line still goes down, and Serve then waits for requests only.
        m_pty.Close();
        if (opened)
            m_pty.TakeFrom(fresh);
        if (m_line)
            m_line->Reset();
    }

private:
    // False when the thread is to end.
    bool TakeRequests()
    {
        // Drained before the flags are read: a request made in between signals again and wakes the
        // next poll. The other way round its signal could be swallowed.
        m_wakeup.Drain();
        std::unique_lock lock(m_mutex);
        if (m_stopAsked)
            return false;
        if (m_hangUpAsked) {
            m_hangUpAsked = false;
            // HangUp locks m_mutex itself, so it must not be held across the call.
            lock.unlock();
            HangUp();
            lock.lock();
            ++m_hangUpsDone;
            m_changed.notify_all();
        }
        return true;
    }

    const std::string m_linkPath;
    const std::function<void(const std::string&)> m_newPath;
    CWakeup m_wakeup;
    CPtyPair m_pty; // the serving thread's while it runs
    CChipLine* m_line = nullptr;
    std::uint8_t m_input[READ_CHUNK] = {};

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_serving = false;
    bool m_stopAsked = false;
    bool m_hangUpAsked = false;
    unsigned long m_hangUpsDone = 0;
};

} // namespace

std::unique_ptr<CChipTransport> CreatePtyTransport(const std::string& linkPath,
                                                   std::function<void(const std::string&)> newPath)
{
    return std::make_unique<CPtyTransport>(linkPath, std::move(newPath));
}
