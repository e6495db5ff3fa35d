#include "link/linux/SetSerialSpeed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

// <sys/ioctl.h> would pull in the C library's termios types beside the kernel's.
extern "C" int ioctl(int fd, unsigned long request, ...);

bool SetSerialSpeed(int fd, std::uint32_t speed)
{
    if (speed == 0)
        return false; // speed 0 means "hang up" to a terminal
    termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    settings.c_cflag &= ~CBAUD;
    settings.c_cflag |= BOTHER;
    settings.c_ispeed = speed;
    settings.c_ospeed = speed;
    // The input speed lives in bits of its own above the output speed's.
    settings.c_cflag &= ~(CBAUD << IBSHIFT);
    settings.c_cflag |= BOTHER << IBSHIFT;
    return ioctl(fd, TCSETS2, &settings) == 0;
}
