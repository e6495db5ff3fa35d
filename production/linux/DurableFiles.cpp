#include "production/DurableFiles.h"

#include "tablefile/SystemFile.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(const std::string& what, const std::string& path)
{
    const long error = LastSystemError();
    return what + " " + path + ": " + SystemErrorText(error);
}

bool WriteAll(int fd, const std::string& text)
{
    return ::WriteAll(fd, text.data(), text.size());
}

// Blocks until the lock is free; a signal only restarts the wait.
int LockFd(int fd)
{
    int rc;
    do
        rc = flock(fd, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// The lock of another holder is waited for by a thread of its own in a
// blocking flock, so that waiters take their turn as the kernel queues them,
// while this thread looks at the stop request. A wait given up leaves that
// thread to close the descriptor once the lock comes.
enum class LockWaitEnd { Locked, Stopped, Failed };
LockWaitEnd WaitForLock(int fd, const CLockWait& wait)
{
    struct CWaiter {
        std::mutex mutex;
        std::condition_variable changed;
        bool locked = false;
        bool abandoned = false;
        bool failed = false;
    };
    // Said once, before the wait: the operator sees why nothing happens.
    if (wait.waiting)
        wait.waiting();
    const auto waiter = std::make_shared<CWaiter>();
    std::thread([waiter, fd] {
        int rc;
        do
            rc = flock(fd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        const std::lock_guard<std::mutex> hold(waiter->mutex);
        waiter->failed = rc != 0;
        if (waiter->abandoned)
            close(fd);
        waiter->locked = true;
        waiter->changed.notify_all();
    }).detach();
    constexpr auto LOOK = std::chrono::milliseconds(20);
    std::unique_lock<std::mutex> hold(waiter->mutex);
    while (!waiter->changed.wait_for(hold, LOOK, [&] { return waiter->locked; })) {
        if (wait.stopAsked && wait.stopAsked()) {
            waiter->abandoned = true;
            return LockWaitEnd::Stopped;
        }
    }
    return waiter->failed ? LockWaitEnd::Failed : LockWaitEnd::Locked;
}

} // namespace

CFileLock::CFileLock(const std::string& path, const CLockWait& wait)
{
    // Never through a symbolic link, and never blocking at the open. A folder
    // this user cannot write in still serves a lock file made before.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const std::string header = LOCK_FILE_HEADER;
        WriteAll(fd, header);
    } else if (errno == EEXIST) {
        fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && (errno == EACCES || errno == EROFS))
            fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) {
        m_error = Reason(errno == ELOOP ? "A symbolic link stands in place of the lock file" : "Cannot open", path);
        return;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_error = "Not a file: " + path;
        close(fd);
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_error = Reason("Cannot lock", path);
            close(fd);
            return;
        }
        const LockWaitEnd end = WaitForLock(fd, wait);
        if (end == LockWaitEnd::Stopped) {
            m_error = "Stopped on request while waiting for the pool's lock; nothing was taken";
            m_stopped = true;
            return;
        }
        if (end == LockWaitEnd::Failed) {
            m_error = Reason("Cannot lock", path);
            close(fd);
            return;
        }
    }
    m_fd = fd;
}

CFileLock::~CFileLock()
{
    // Closing the descriptor releases the lock.
    if (m_fd >= 0)
        close(static_cast<int>(m_fd));
}

bool CFileLock::Held(std::string& error) const
{
    if (m_fd >= 0)
        return true;
    error = m_error;
    return false;
}

bool ReadSmallFile(const std::string& path, std::string& content, std::string& error, bool* missing, bool noFollow,
                   std::size_t limit)
{
    if (missing)
        *missing = false;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0) {
        if (missing)
            *missing = errno == ENOENT;
        error = Reason(errno == ELOOP && noFollow ? "A symbolic link stands in place of" : "Cannot open", path);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "Not a file: " + path;
        close(fd);
        return false;
    }
    content.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = Reason("Cannot read", path);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
        if (content.size() >= limit) {
            content.resize(limit);
            break;
        }
    }
    close(fd);
    return true;
}

namespace {

// Opened without blocking (a FIFO without a reader fails, one with a reader
// is refused below), then made blocking again for the writes.
int OpenForAppending(const std::string& path, std::string& error)
{
    const int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Reason("Cannot open", path);
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "Not a file: " + path;
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = Reason("Cannot open", path);
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool AppendDurably(const std::string& path, const std::string& text, std::string& error)
{
    const int fd = OpenForAppending(path, error);
    if (fd < 0)
        return false;
    // O_APPEND puts each write at the end; the lock keeps a writer on a share
    // without atomic appends from cutting into another's line.
    bool done = LockFd(fd) == 0;
    struct stat info {};
    done = done && fstat(fd, &info) == 0;
    if (done) {
        // A writer killed inside its write leaves a torn line: begin on a fresh one.
        char lastByte = '\n';
        if (info.st_size > 0 && pread(fd, &lastByte, 1, info.st_size - 1) != 1)
            lastByte = '\n';
        std::string line(lastByte == '\n' ? 0 : 1, '\n');
        line += text;
        done = WriteAll(fd, line) && fsync(fd) == 0;
        if (!done) {
            error = Reason("Cannot write", path);
            // No part of a line stays behind: the file ends where it ended.
            if (ftruncate(fd, info.st_size) == 0)
                fsync(fd);
        }
    } else {
        error = Reason("Cannot write", path);
    }
    if (close(fd) != 0 && done) {
        error = Reason("Cannot write", path);
        done = false;
    }
    return done;
}

bool CanAppend(const std::string& path, std::string& error)
{
    const int fd = OpenForAppending(path, error);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}
