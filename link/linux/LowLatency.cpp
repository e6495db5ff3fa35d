#include "link/linux/LowLatency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace {

bool SetLowLatency(int fd, bool on, bool* changed)
{
    serial_struct info {};
    if (ioctl(fd, TIOCGSERIAL, &info) != 0)
        return false;
    const bool isOn = (info.flags & ASYNC_LOW_LATENCY) != 0;
    if (isOn == on)
        return true;
    // Everything else goes back exactly as read, which a user without
    // privileges may do; only this flag is the user's to change.
    if (on)
        info.flags |= ASYNC_LOW_LATENCY;
    else
        info.flags &= ~ASYNC_LOW_LATENCY;
    if (ioctl(fd, TIOCSSERIAL, &info) != 0)
        return false;
    *changed = true;
    return true;
}

} // namespace

bool TurnOnLowLatency(int fd)
{
    bool changed = false;
    return SetLowLatency(fd, true, &changed) && changed;
}

void TurnOffLowLatency(int fd)
{
    bool changed = false;
    SetLowLatency(fd, false, &changed);
}
