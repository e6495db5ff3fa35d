// POSIX file primitives: write(2) until everything is out, and strerror.
#include "tablefile/SystemFile.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

bool WriteAll(std::intptr_t file, const char* data, std::size_t size)
{
    const int fd = static_cast<int>(file);
    while (size > 0) {
        if (const long injected = InjectedFileFailure(FileCall::Write)) {
            errno = static_cast<int>(injected);
            return false;
        }
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            // A signal that came before any byte went out is no failure: the same bytes are tried
            // again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // Zero sets no errno, so EIO gives the caller a cause and ends a loop that would not
        // advance.
        if (written == 0) {
            errno = EIO;
            return false;
        }
        // After a short write only the rest goes out: 4 of 10 bytes taken leaves 6.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

long LastSystemError()
{
    return errno;
}

std::string SystemErrorText(long error)
{
    return std::strerror(static_cast<int>(error));
}
