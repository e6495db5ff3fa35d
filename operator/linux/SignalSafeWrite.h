#pragma once

#include <cstddef>
#include <unistd.h>

// Writes all of it, or as much as the descriptor takes, with write alone, so
// it may be called where only async-signal-safe calls are allowed.
inline void WriteAllSignalSafe(int fd, const char* text, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, text + done, size - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}
