// The POSIX part of an immediate stop: only async-signal-safe calls.
#include "operator/ImmediateStop.h"
#include "operator/linux/SignalSafeWrite.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <unistd.h>

// <sys/ioctl.h> would pull in the C library's termios types beside the kernel's.
extern "C" int ioctl(int fd, unsigned long request, ...);

void CImmediateStop::Run() noexcept
{
    // The line settings and the exclusive flag belong to the terminal and outlive the process.
    for (std::size_t i = 0; i < PORTS; ++i) {
        const std::intptr_t port = m_ports[i].exchange(NO_PORT);
        if (port == NO_PORT)
            continue;
        if (m_lineSizes[i].load() >= sizeof(termios2))
            ::ioctl(static_cast<int>(port), TCSETS2, m_lines[i]);
        ::ioctl(static_cast<int>(port), TIOCNXCL);
    }
    int set = SET;
    if (m_pathState.compare_exchange_strong(set, EMPTY))
        ::unlink(m_path);
    set = SET;
    if (m_recordState.compare_exchange_strong(set, FILLING)) {
        if (m_logPath[0] != '\0') {
            // One write to a file opened for appending: the line lands whole after every other.
            const int fd = ::open(m_logPath, O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd >= 0) {
                WriteAllSignalSafe(fd, m_recordLine, m_recordLineSize);
                ::fsync(fd);
                ::close(fd);
            }
        }
        WriteAllSignalSafe(STDOUT_FILENO, m_recordOutput, m_recordOutputSize);
    }
}
