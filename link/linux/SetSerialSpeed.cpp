#include "link/linux/SetSerialSpeed.h"

#include <cstring>

#include <asm/ioctls.h>
#include <asm/termbits.h>

// <sys/ioctl.h> would pull in the C library's termios types beside the kernel's.
extern "C" int ioctl(int fd, unsigned long request, ...);

namespace {

static_assert(sizeof(termios2) <= sizeof(CSavedLine::bytes));

// A UART receiver tolerates a few per cent; drivers that report the speed
// their divisor gives (923077 for 921600) are within that.
constexpr std::uint32_t SPEED_TOLERANCE_PERCENT = 3;

bool CloseEnough(std::uint32_t got, std::uint32_t wanted)
{
    const std::uint64_t difference = got > wanted ? got - wanted : wanted - got;
    return difference * 100 <= static_cast<std::uint64_t>(wanted) * SPEED_TOLERANCE_PERCENT;
}

} // namespace

SpeedResult SetSerialSpeed(int fd, std::uint32_t speed)
{
    if (speed == 0)
        return SpeedResult::Failed; // speed 0 means "hang up" to a terminal
    termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return SpeedResult::Failed;
    settings.c_cflag &= ~CBAUD;
    settings.c_cflag |= BOTHER;
    settings.c_ispeed = speed;
    settings.c_ospeed = speed;
    // The input speed lives in bits of its own above the output speed's.
    settings.c_cflag &= ~(CBAUD << IBSHIFT);
    settings.c_cflag |= BOTHER << IBSHIFT;
    if (ioctl(fd, TCSETS2, &settings) != 0)
        return SpeedResult::Failed;
    // A driver that cannot make a speed sets another one (FTDI's falls back to
    // 9600) and still succeeds: only reading it back tells.
    termios2 now {};
    if (ioctl(fd, TCGETS2, &now) != 0)
        return SpeedResult::Failed;
    return CloseEnough(now.c_ospeed, speed) ? SpeedResult::Set : SpeedResult::Refused;
}

void SaveLine(int fd, CSavedLine& saved)
{
    termios2 settings {};
    saved.valid = ioctl(fd, TCGETS2, &settings) == 0;
    std::memcpy(saved.bytes, &settings, sizeof settings);
}

void RestoreLine(int fd, const CSavedLine& saved)
{
    if (!saved.valid)
        return;
    termios2 settings {};
    std::memcpy(&settings, saved.bytes, sizeof settings);
    ioctl(fd, TCSETS2, &settings);
}
