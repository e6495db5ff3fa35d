// Times 512 reads of 128 EEPROM bytes through one device connection against
// the simulated chip: unpaced against a minimal single-threaded exchange loop,
// and paced against the time the bytes need on the wire.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "device/CVendorDevice.h"
#include "operator/COperator.h"
#include "sim/CSimChip.h"

namespace {

constexpr int COMMANDS = 512;
constexpr int READ_SIZE = 128;
constexpr int UNPACED_ROUNDS = 9;
constexpr int COMMAND_BYTES = 1 + 6;                  // indicator and the read command
// One exchange is 7 bytes out and 1 + 2 + 128 + 7 = 138 bytes back, 145 together; Paced builds its
// wire time on this sum.
constexpr int ANSWER_BYTES = 1 + 2 + READ_SIZE + 7;  // indicator, event header, L = n + 7
constexpr int BITS_PER_BYTE = 10;

using Clock = std::chrono::steady_clock;

class CPrintingOperator : public COperator {
public:
    bool Show(MessageKind, const std::string& text, const std::string&) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return false;
    }
};

// The last read, i = 511, starts at 65408 and ends with byte 65535, so the 512 reads cover 64 KB
// once and the address still fits 16 bits.
std::uint16_t AddressOf(int i)
{
    return static_cast<std::uint16_t>(i * READ_SIZE);
}

// Seconds for all reads through one connection, or a negative number on failure.
double TimeConnection(const std::string& port, std::uint32_t speed)
{
    CPrintingOperator op;
    CVendorDevice device(LINK_UART, port, speed, op);
    std::uint8_t out[RETURN_PARAMS_CAPACITY];
    if (!device.ReadEeprom(0, READ_SIZE, out)) // opens the port outside the timing
        return -1;
    const auto start = Clock::now();
    for (int i = 0; i < COMMANDS; ++i) {
        if (!device.ReadEeprom(AddressOf(i), READ_SIZE, out))
            return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The same exchanges with nothing between the loop and the descriptor.
double TimeMinimalLoop(const std::string& port, std::uint32_t speed)
{
    // O_NONBLOCK keeps the open from waiting for a carrier and leaves the waiting for an answer to
    // poll, which has a timeout.
    const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios settings {};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    // Knows the two speeds main passes: 921600, and 115200 for whatever else comes in.
    cfsetspeed(&settings, speed == 921600 ? B921600 : B115200);
    tcsetattr(fd, TCSANOW, &settings);

    std::uint8_t answer[512];
    const auto start = Clock::now();
    for (int i = 0; i < COMMANDS; ++i) {
        const std::uint16_t address = AddressOf(i);
        // The indicator, the opcode low byte first, 3 as the parameter length, then the address
        // high byte first and the count: i = 3 gives address 384 = 0x0180, sent as 0x01, 0x80.
        const std::uint8_t command[COMMAND_BYTES] = {0x01, 0x29, 0xFC, 0x03, static_cast<std::uint8_t>(address >> 8),
                                                     static_cast<std::uint8_t>(address), READ_SIZE};
        if (write(fd, command, sizeof command) != static_cast<ssize_t>(sizeof command)) {
            close(fd);
            return -1;
        }
        int got = 0;
        // answer[2] is the parameter length and is looked at only once three bytes are in, since
        // || stops at got < 3 before that. For 128 bytes read it is 135, so the loop ends at 138.
        while (got < 3 || got < 3 + answer[2]) {
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) {
                close(fd);
                return -1;
            }
            const ssize_t n = read(fd, answer + got, sizeof answer - static_cast<std::size_t>(got));
            if (n > 0)
                got += static_cast<int>(n);
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    close(fd);
    return seconds;
}

// Starts far above a real time, so the first round replaces both values through std::min.
struct Pair {
    double connection = 1e9;
    double loop = 1e9;
};

// The best of several rounds of each, taken in turn so that both see the same load.
bool TimeBoth(const std::string& port, std::uint32_t speed, int rounds, Pair* best)
{
    for (int round = 0; round < rounds; ++round) {
        const double connection = TimeConnection(port, speed);
        // The device was a local of TimeConnection, so it is destroyed before this loop opens the
        // same port.
        const double loop = TimeMinimalLoop(port, speed);
        if (connection < 0 || loop < 0) {
            std::fprintf(stderr, "an exchange failed\n");
            return false;
        }
        if (std::getenv("TALVIK_BENCH_VERBOSE"))
            std::fprintf(stderr, "round %d: connection %.4f s, loop %.4f s\n", round, connection, loop);
        best->connection = std::min(best->connection, connection);
        best->loop = std::min(best->loop, loop);
    }
    return true;
}

bool StartChip(CSimChip& chip)
{
    std::string error;
    if (chip.Start(&error))
        return true;
    std::fprintf(stderr, "simulated chip: %s\n", error.c_str());
    return false;
}

bool Unpaced()
{
    CSimChip chip;
    Pair best;
    if (!StartChip(chip) || !TimeBoth(chip.SlavePath(), 921600, UNPACED_ROUNDS, &best))
        return false;
    std::printf("unpaced: %d reads of %d bytes, best of %d rounds\n", COMMANDS, READ_SIZE, UNPACED_ROUNDS);
    std::printf("  connection:   %8.0f commands/s (%.1f us each)\n", COMMANDS / best.connection,
                1e6 * best.connection / COMMANDS);
    std::printf("  minimal loop: %8.0f commands/s (%.1f us each)\n", COMMANDS / best.loop, 1e6 * best.loop / COMMANDS);
    // The ratio of the rates is the inverted ratio of the times: 0.07 s for the loop and 0.10 s
    // for the connection give 0.7.
    std::printf("  ratio connection/minimal loop: %.3f (target >= 0.7)\n", best.loop / best.connection);
    return true;
}

bool Paced(std::uint32_t speed, int rounds)
{
    CSimChip::Options options;
    options.pace = true;
    CSimChip chip(options);
    Pair best;
    if (!StartChip(chip) || !TimeBoth(chip.SlavePath(), speed, rounds, &best))
        return false;
    // 512 exchanges of 145 bytes at 10 bits are 742400 bits: about 0.806 s at 921600 and 6.444 s
    // at 115200.
    const double wire = static_cast<double>(COMMANDS) * (COMMAND_BYTES + ANSWER_BYTES) * BITS_PER_BYTE / speed;
    std::printf("paced at %u baud, best of %d: connection %.4f s, wire %.4f s, ratio %.4f (target <= 1.03);"
                " minimal loop ratio %.4f\n",
                speed, rounds, best.connection, wire, best.connection / wire, best.loop / wire);
    return true;
}

} // namespace

// The exit status tells whether the exchanges worked; the targets are printed but not enforced.
int main()
{
    bool ok = Unpaced();
    // The call stands before && ok, so a paced run takes place even when an earlier one failed.
    ok = Paced(921600, 3) && ok;
    ok = Paced(115200, 2) && ok;
    return ok ? 0 : 1;
}
