/*
 * Opens a table as a C stream, turning away devices and waiting only a bounded time for a FIFO's
 * data. The descriptor is opened non-blocking, checked by type, then set back to blocking before
 * the stream takes it over. Until then, every failure after the open closes it here.
 */
#include "tablefile/TableFileOpen.h"

#include "tablefile/SystemFile.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* OpenTableFile(const std::string& path, TableOpenOutcome& outcome, std::string* reason)
{
    outcome = TableOpenOutcome::Refused;
    const auto refuse = [&](const std::string& why) {
        if (reason)
            *reason = why;
        return nullptr;
    };
    // Not blocking at the open: a FIFO without a writer would wait there for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refuse(SystemErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        ::close(fd);
        return refuse("a device, not a table file");
    }
    if (S_ISFIFO(st.st_mode)) {
        pollfd ready = {fd, POLLIN, 0};
        int polled;
        // A signal starts the wait again at its full length.
        while ((polled = ::poll(&ready, 1, TABLE_PIPE_WAIT_MS)) < 0 && errno == EINTR) {
        }
        if (polled <= 0) {
            ::close(fd);
            // The caller's reason stays untouched here; the outcome alone tells.
            outcome = TableOpenOutcome::NoWriter;
            return nullptr;
        }
    }
    const int flags = ::fcntl(fd, F_GETFL);
    std::FILE* file = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? ::fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return refuse(SystemErrorText(error));
    }
    outcome = TableOpenOutcome::Opened;
    return file;
}
