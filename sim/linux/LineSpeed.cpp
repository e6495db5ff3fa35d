// Kept apart: <asm/termbits.h> (termios2) clashes with <termios.h>.
#include "sim/LineSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

unsigned ReadLineSpeed(int masterFd)
{
    struct termios2 settings {};
    if (ioctl(masterFd, TCGETS2, &settings) != 0)
        return 0;
    return settings.c_ospeed;
}
