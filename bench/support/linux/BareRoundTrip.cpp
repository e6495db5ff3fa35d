/*
 * Sends HCI commands over a serial port one at a time, waits for one event after each, and times
 * the whole sequence. RunBareRoundTrip configures a CRawPort before the clock starts, then frames,
 * writes and reads for each command; a failure on the way returns with ok still false.
 * CommandsInOrder can prepare its input, and WireSeconds turns its byte count into the time on the
 * line.
 */
#include "bench/support/BareRoundTrip.h"

#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "link/linux/SetSerialSpeed.h"

namespace {

constexpr std::uint8_t H4_COMMAND = 0x01;
constexpr int EVENT_HEADER = 3; // H4 indicator, event code, parameter length

// Owns the port's descriptor and cannot be copied, so it is closed once. A failed open shows first
// in Configure, which must succeed before the other methods are used.
class CRawPort {
public:
    explicit CRawPort(const std::string& path) : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~CRawPort()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CRawPort(const CRawPort&) = delete;
    CRawPort& operator=(const CRawPort&) = delete;

    bool Configure(std::uint32_t speed)
    {
        termios settings {};
        if (m_fd < 0 || tcgetattr(m_fd, &settings) != 0)
            return false;
        // Raw mode turns off echo, line buffering and character translation, which would change or
        // hold back binary packets.
        cfmakeraw(&settings);
        // The flush comes last, so that bytes left from before the new settings are not taken for
        // the first event.
        return tcsetattr(m_fd, TCSANOW, &settings) == 0 && SetSerialSpeed(m_fd, speed) == SpeedResult::Set &&
               tcflush(m_fd, TCIOFLUSH) == 0;
    }

    bool WriteAll(const std::uint8_t* bytes, std::size_t n)
    {
        // write may take only a part of the bytes, so the rest is offered again until none is
        // left.
        while (n > 0) {
            const ssize_t written = write(m_fd, bytes, n);
            if (written <= 0)
                return false;
            bytes += written;
            n -= static_cast<std::size_t>(written);
        }
        return true;
    }

    // Reads until one whole H4 event has arrived; its size, or 0 on failure.
    std::size_t ReadEvent(int timeoutMs)
    {
        // Only the header is asked for at first; its third byte then gives the parameter length. A
        // length of 4 raises need from 3 to 7. The timeout applies to each wait, not to the event
        // as a whole.
        std::size_t have = 0;
        std::size_t need = EVENT_HEADER;
        while (have < need) {
            pollfd waiting = {m_fd, POLLIN, 0};
            if (poll(&waiting, 1, timeoutMs) <= 0)
                return 0;
            const ssize_t got = read(m_fd, m_event + have, sizeof m_event - have);
            if (got <= 0)
                return 0;
            have += static_cast<std::size_t>(got);
            if (have >= EVENT_HEADER)
                need = EVENT_HEADER + m_event[2];
        }
        return have;
    }

    const std::uint8_t* Event() const { return m_event; }

private:
    int m_fd;
    // The longest event has 3 + 255 = 258 bytes, so while one is incomplete there is room left for
    // read.
    std::uint8_t m_event[EVENT_HEADER + 255 + 64] = {};
};

} // namespace

CBareRoundTrip RunBareRoundTrip(const std::string& path, std::uint32_t speed,
                                const std::vector<std::vector<std::uint8_t>>& commands, int timeoutMs,
                                const BareEventSink& sink)
{
    CBareRoundTrip result;
    CRawPort port(path);
    if (!port.Configure(speed))
        return result;

    std::vector<std::uint8_t> framed;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& command : commands) {
        framed.assign(1, H4_COMMAND);
        framed.insert(framed.end(), command.begin(), command.end());
        if (!port.WriteAll(framed.data(), framed.size()))
            return result;
        const std::size_t eventBytes = port.ReadEvent(timeoutMs);
        if (eventBytes == 0)
            return result;
        if (sink)
            sink(port.Event(), eventBytes);
        result.bytesExchanged += framed.size() + eventBytes;
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.ok = true;
    return result;
}

double WireSeconds(std::uint64_t bytes, std::uint32_t speed)
{
    // Example: 11520 bytes at 115200 take 1 s.
    return static_cast<double>(bytes) * 10.0 / speed;
}

std::vector<std::vector<std::uint8_t>> CommandsInOrder(const std::vector<std::vector<std::uint8_t>>& vendor,
                                                       const std::vector<std::vector<std::uint8_t>>& standard,
                                                       const std::vector<std::size_t>& positions)
{
    std::vector<std::vector<std::uint8_t>> all;
    all.reserve(vendor.size() + standard.size());
    std::size_t next = 0;
    // The extra turn at i == vendor.size() places the standard commands that came after the last
    // vendor command. With two vendor commands and positions {0, 2} the order is standard 0,
    // vendor 0, vendor 1, standard 1. The positions must ascend, as only the next one is looked
    // at.
    for (std::size_t i = 0; i <= vendor.size(); ++i) {
        while (next < standard.size() && next < positions.size() && positions[next] <= i)
            all.push_back(standard[next++]);
        if (i < vendor.size())
            all.push_back(vendor[i]);
    }
    return all;
}
