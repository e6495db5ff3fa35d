/*
 * Speaks to a serial line byte by byte, with its own framing and time limits, and builds the
 * commands and answers to send or compare. Exchange is the usual path: SendCommand puts a leading
 * byte before the command and hands it to Write, then ReadEvent collects the answer through Read.
 * The methods share one descriptor, opened without blocking, so all waiting for input happens in
 * poll against a deadline. The free functions at the end only put bytes together and need no open
 * line.
 */
#include "tests/sim/CRawClient.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A rate that is not listed falls back to 115200 without any sign to the caller.
speed_t SpeedConstant(unsigned baud)
{
    switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    case 1500000: return B1500000;
    case 3000000: return B3000000;
    default: return B115200;
    }
}

// Never returns a negative number, because poll would take that as waiting without end. Parts of a
// millisecond are dropped, so 0.9 ms left counts as 0.
int RemainingMs(CRawClient::Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - CRawClient::Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

} // namespace

CRawClient::CRawClient(const std::string& path, unsigned baud)
{
    m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A failed open throws nothing; it leaves the descriptor negative, and the destructor then has
    // nothing to close.
    if (m_fd < 0)
        return;
    termios settings{};
    tcgetattr(m_fd, &settings);
    // Raw mode switches off echo, line editing and the translation of line ends, any of which
    // would alter binary data.
    cfmakeraw(&settings);
    cfsetspeed(&settings, SpeedConstant(baud));
    tcsetattr(m_fd, TCSANOW, &settings);
    // Throws away bytes still queued in either direction, so that the first answer read is not a
    // leftover from earlier use.
    tcflush(m_fd, TCIOFLUSH);
}

CRawClient::~CRawClient()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool CRawClient::Write(const Bytes& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        // write may take only part of the data, so the next round goes on behind what was
        // accepted.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool CRawClient::SendCommand(const Bytes& command)
{
    Bytes framed{0x01};
    framed.insert(framed.end(), command.begin(), command.end());
    return Write(framed);
}

// Returns up to n bytes. Fewer mean that time ran out, the line closed or a read failed, and the
// caller can tell only by the size. The limit holds for the whole call, not for each piece that
// arrives.
CRawClient::Bytes CRawClient::Read(std::size_t n, int timeoutMs)
{
    Bytes bytes;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (bytes.size() < n) {
        pollfd entry{m_fd, POLLIN, 0};
        if (poll(&entry, 1, RemainingMs(deadline)) <= 0 || !(entry.revents & POLLIN))
            break;
        std::uint8_t buffer[512];
        // Asks for no more than is still missing, so the start of a following event stays queued
        // for the next call.
        const std::size_t want = std::min(n - bytes.size(), sizeof buffer);
        const ssize_t got = read(m_fd, buffer, want);
        if (got <= 0)
            break;
        m_lastByte = Clock::now();
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

// The third byte tells how many more follow: an answer beginning 04 0E 04 has four to come, seven
// in all. Both reads share one deadline. An event cut short is returned as far as it came.
CRawClient::Bytes CRawClient::ReadEvent(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Bytes bytes = Read(3, timeoutMs);
    if (bytes.size() < 3)
        return bytes;
    Bytes rest = Read(bytes[2], RemainingMs(deadline));
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// An empty result means either that sending failed or that nothing arrived in time.
CRawClient::Bytes CRawClient::Exchange(const Bytes& command, int timeoutMs)
{
    if (!SendCommand(command))
        return {};
    return ReadEvent(timeoutMs);
}

// Waits for the other end to close and returns false when time runs out first. Bytes that arrive
// meanwhile are read and dropped, so fetch any expected answer before calling this.
bool CRawClient::WaitHangUp(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd entry{m_fd, POLLIN, 0};
        if (poll(&entry, 1, RemainingMs(deadline)) <= 0)
            return false;
        if (entry.revents & (POLLHUP | POLLERR))
            return true;
        std::uint8_t byte = 0;
        const ssize_t got = read(m_fd, &byte, 1);
        // A closed line may also show up in the read, as an end of file or as an EIO error, so
        // both count as a hang-up.
        if (got == 0 || (got < 0 && errno == EIO))
            return true;
    }
}

// The opcode goes low byte first, so 0x1234 becomes 34 12. The length is a single byte, which
// limits the parameters to 255.
CRawClient::Bytes MakeCommand(std::uint16_t opcode, const CRawClient::Bytes& parameters)
{
    CRawClient::Bytes command{static_cast<std::uint8_t>(opcode & 0xFF), static_cast<std::uint8_t>(opcode >> 8),
                              static_cast<std::uint8_t>(parameters.size())};
    command.insert(command.end(), parameters.begin(), parameters.end());
    return command;
}

// The length counts the four bytes after it (01, the opcode and the status) plus the returned
// data, so at most 251 bytes may be returned.
CRawClient::Bytes MakeAnswer(std::uint16_t opcode, std::uint8_t status, const CRawClient::Bytes& returned)
{
    CRawClient::Bytes answer{0x04, 0x0E, static_cast<std::uint8_t>(4 + returned.size()), 0x01,
                             static_cast<std::uint8_t>(opcode & 0xFF), static_cast<std::uint8_t>(opcode >> 8), status};
    answer.insert(answer.end(), returned.begin(), returned.end());
    return answer;
}

// The address goes high byte first, unlike the opcode: address 0x0040 with n = 2 gives the
// parameters 00 40 02.
CRawClient::Bytes ReadCommand(std::uint16_t opcode, std::uint16_t address, std::uint8_t n)
{
    return MakeCommand(opcode, {static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF), n});
}

// Repeats address and count before the data, with status 00. Two data bytes make a length of 4 + 3
// + 2 = 9 and twelve bytes in all; more than 248 would overflow the length.
CRawClient::Bytes ReadAnswer(std::uint16_t opcode, std::uint16_t address, const CRawClient::Bytes& data)
{
    CRawClient::Bytes returned{static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF),
                               static_cast<std::uint8_t>(data.size())};
    returned.insert(returned.end(), data.begin(), data.end());
    return MakeAnswer(opcode, 0x00, returned);
}

// Has the layout of a read command with the data behind the count. Those three leading bytes leave
// room for 252 bytes of data.
CRawClient::Bytes WriteCommand(std::uint16_t opcode, std::uint16_t address, const CRawClient::Bytes& data)
{
    CRawClient::Bytes parameters{static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF),
                                 static_cast<std::uint8_t>(data.size())};
    parameters.insert(parameters.end(), data.begin(), data.end());
    return MakeCommand(opcode, parameters);
}
