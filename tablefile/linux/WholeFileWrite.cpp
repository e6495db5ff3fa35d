// POSIX adapter for WriteWholeFile. It uses the system calls directly because
// the C library's file output cannot do the point of it: write a temporary
// file beside the target, make it durable, and rename it over the target.
#include "tablefile/WholeFileWrite.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int TEMP_NAME_ATTEMPTS = 16;

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Replacing keeps a symbolic link in place and replaces the file it names.
std::string ResolvedTarget(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return path;
    return resolved;
}

std::string TempNameFor(const std::string& target, unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.%llx.%u.tmp", static_cast<long>(::getpid()),
                  counter.fetch_add(1), ticks & 0xFFFFFFFFull, attempt);
    return folder + "." + base + suffix;
}

// O_EXCL with mode 0666 lets the process's umask decide a new file's mode,
// without reading the umask (which only changing it can do).
int CreateTemp(const std::string& target, std::string& tempPath)
{
    for (unsigned attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
        tempPath = TempNameFor(target, attempt);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

WholeFileWriteResult WriteInPlace(const std::string& path, const char* data, std::size_t size)
{
    // Not blocking at the open: a FIFO with no reader fails at once (ENXIO)
    // instead of holding the window, and a serial port does not wait for its
    // carrier. The writes themselves block as usual.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return WholeFileWriteResult::OpenFailed;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return WholeFileWriteResult::OpenFailed;
    }
    const bool written = WriteAll(fd, data, size);
    const bool closed = ::close(fd) == 0;
    return written && closed ? WholeFileWriteResult::Written : WholeFileWriteResult::WriteFailed;
}

WholeFileWriteResult WriteByRename(const std::string& target, const struct stat* existing, const char* data,
                                   std::size_t size)
{
    std::string tempPath;
    const int fd = CreateTemp(target, tempPath);
    if (fd < 0)
        return WholeFileWriteResult::OpenFailed;

    bool ok = true;
    if (existing != nullptr)
        ok = ::fchmod(fd, existing->st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, data, size);
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return WholeFileWriteResult::WriteFailed;
    }
    return WholeFileWriteResult::Written;
}

} // namespace

WholeFileWriteResult WriteWholeFile(const std::string& path, const char* data, std::size_t size)
{
    if (path.empty() || path.back() == '/')
        return WholeFileWriteResult::OpenFailed;

    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return WriteInPlace(path, data, size);
        // A file the user may not write stays as it is, as an overwrite in
        // place would have refused it.
        if (::access(path.c_str(), W_OK) != 0)
            return WholeFileWriteResult::OpenFailed;
        return WriteByRename(ResolvedTarget(path), &st, data, size);
    }
    return WriteByRename(path, nullptr, data, size);
}
