// The POSIX part of an immediate stop: only async-signal-safe calls.
#include "operator/ImmediateStop.h"

#include <sys/ioctl.h>
#include <unistd.h>

void CImmediateStop::Run() noexcept
{
    // The exclusive flag belongs to the terminal and outlives the process.
    for (auto& slot : m_ports) {
        const std::intptr_t port = slot.exchange(NO_PORT);
        if (port != NO_PORT)
            ::ioctl(static_cast<int>(port), TIOCNXCL);
    }
    int set = SET;
    if (m_pathState.compare_exchange_strong(set, EMPTY))
        ::unlink(m_path);
}
