/*
 * Carries bytes between the tool's calls and the chip's serving thread through two queues under
 * one mutex. Send stamps each chunk with its arrival time and wakes Serve, which hands it to the
 * chip's line; answers come back through Write into the queue that Take empties. Stop and hang-up
 * requests are flags that Serve acts on between chunks and that also cut WaitUntil short.
 */
#include "sim/CInProcessLine.h"

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// A condition variable wakes late by up to a scheduler tick: the last
// stretch of a paced wait is spun, so answers keep the line's timing.
constexpr auto SPIN_TAIL = 200us;

} // namespace

bool CInProcessLine::Connect(std::function<void()> wake)
{
    std::lock_guard lock(m_mutex);
    // A pulled line still counts as held, so its holder must Disconnect before anyone, itself
    // included, can connect again.
    if (m_connected)
        return false;
    m_connected = true;
    m_pulled = false;
    m_wake = std::move(wake);
    m_toTool.clear();
    return true;
}

void CInProcessLine::Disconnect()
{
    std::lock_guard lock(m_mutex);
    m_connected = false;
    m_pulled = false;
    m_wake = nullptr;
    m_toTool.clear();
}

bool CInProcessLine::Send(const std::uint8_t* bytes, std::size_t n)
{
    std::lock_guard lock(m_mutex);
    if (!m_connected || m_pulled)
        return false;
    m_toChip.push_back({SimClock::now(), std::vector<std::uint8_t>(bytes, bytes + n)});
    m_changed.notify_all();
    return true;
}

int CInProcessLine::Take(std::uint8_t* buffer, int capacity)
{
    std::lock_guard lock(m_mutex);
    if (!m_connected || m_pulled)
        return -1;
    const int n = static_cast<int>(std::min<std::size_t>(m_toTool.size(), static_cast<std::size_t>(capacity)));
    std::copy_n(m_toTool.begin(), n, buffer);
    m_toTool.erase(m_toTool.begin(), m_toTool.begin() + n);
    return n;
}

bool CInProcessLine::HasInput() const
{
    std::lock_guard lock(m_mutex);
    return !m_connected || m_pulled || !m_toTool.empty();
}

void CInProcessLine::Flush()
{
    std::lock_guard lock(m_mutex);
    m_toTool.clear();
}

void CInProcessLine::SetSpeed(unsigned baud)
{
    std::lock_guard lock(m_mutex);
    m_speed = baud;
}

bool CInProcessLine::Open(std::string*)
{
    std::lock_guard lock(m_mutex);
    // Set before the serving thread exists, so a Stop or hang-up request that comes ahead of Serve
    // is kept for it. A stop left from an earlier run would end the new Serve at once.
    m_serving = true;
    m_stopAsked = false;
    m_hangUpAsked = false;
    return true;
}

void CInProcessLine::Serve(CChipLine& line)
{
    m_line = &line;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopAsked || m_hangUpAsked || !m_toChip.empty(); });
        if (m_stopAsked)
            break;
        if (m_hangUpAsked) {
            m_hangUpAsked = false;
            PullLine();
            ++m_hangUpsDone;
            m_changed.notify_all();
            continue;
        }
        Arrival arrival = std::move(m_toChip.front());
        m_toChip.pop_front();
        // Write, WaitUntil, Speed and HangUp lock the mutex themselves, so it must be free while
        // the line works on the chunk; Send can also queue more meanwhile.
        lock.unlock();
        line.Receive(arrival.bytes.data(), arrival.bytes.size(), arrival.at, *this);
        lock.lock();
    }
    // Frees a RequestHangUp that would otherwise wait for a pull this loop no longer makes.
    m_serving = false;
    m_changed.notify_all();
}

void CInProcessLine::Stop()
{
    std::lock_guard lock(m_mutex);
    m_stopAsked = true;
    m_changed.notify_all();
}

void CInProcessLine::RequestHangUp()
{
    std::unique_lock lock(m_mutex);
    if (!m_serving)
        return;
    // Serve clears the flag before it pulls, so the count tells when the pull is done. Two
    // requests made together at a count of 3 both wait for 4 and share one pull.
    const unsigned long target = m_hangUpsDone + 1;
    m_hangUpAsked = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_hangUpsDone >= target || !m_serving; });
}

void CInProcessLine::Close()
{
    std::lock_guard lock(m_mutex);
    m_toChip.clear();
    m_toTool.clear();
}

bool CInProcessLine::Write(const std::uint8_t* data, std::size_t n)
{
    std::lock_guard lock(m_mutex);
    if (m_stopAsked)
        return false;
    // Nobody holds the port: the bytes go nowhere, as on an open line.
    if (!m_connected || m_pulled)
        return true;
    m_toTool.insert(m_toTool.end(), data, data + n);
    // Runs with m_mutex held, so the callback must not call back into this line's locking methods.
    if (m_wake)
        m_wake();
    return true;
}

bool CInProcessLine::WaitUntil(SimClock::time_point deadline)
{
    {
        std::unique_lock lock(m_mutex);
        // With a deadline 5 ms away this sleeps for about 4.8 ms and leaves the rest to the spin.
        // With one already past, only the flags decide the result.
        if (m_changed.wait_until(lock, deadline - SPIN_TAIL, [&] { return Interrupted(); }))
            return false;
    }
    // Spun without the mutex so that Stop and Send can get in, which is why the flags are looked
    // at again afterwards.
    while (SimClock::now() < deadline) {
    }
    std::lock_guard lock(m_mutex);
    return !Interrupted();
}

unsigned CInProcessLine::Speed()
{
    std::lock_guard lock(m_mutex);
    return m_speed;
}

void CInProcessLine::HangUp()
{
    std::lock_guard lock(m_mutex);
    PullLine();
}

// Under m_mutex. The holder learns of it at its next look; what it sent and
// what waited for it belong to the old line.
void CInProcessLine::PullLine()
{
    m_toChip.clear();
    m_toTool.clear();
    if (m_connected) {
        m_pulled = true;
        if (m_wake)
            m_wake();
    }
    // Null until the first Serve. Reset is called with m_mutex held, so it must not call back into
    // this line's locking methods.
    if (m_line)
        m_line->Reset();
}
