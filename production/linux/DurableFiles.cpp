/*
 * Reads, locks, replaces and appends to small files, with written data synced to disk before
 * success is reported. A replacement goes through a synced temporary and a rename, so a reader
 * opening the path finds the old content or the new, not a mixture. An append locks the file
 * itself, ends an unfinished last line and syncs. CFileLock holds its lock for the object's
 * lifetime; its constructor only records a failure, so callers must ask Held before relying on it.
 * Texts taken from errno have to be built before another system call can change it.
 */
#include "production/DurableFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// write may take only part of the text, so the loop resumes after what was taken: if 4096 of 10000
// bytes go through, the next call starts at 4096. Empty text succeeds without a call.
bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // An interrupted call wrote nothing, so the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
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

// The folder's entry for a renamed file survives a power loss only once the folder is synced.
bool SyncFolderOf(const std::string& path)
{
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has no parent part, and opening an empty path would fail.
    if (folder.empty())
        folder = std::filesystem::current_path();
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

} // namespace

CFileLock::CFileLock(const std::string& path)
{
    // Read-only is enough for a lock, so a pool file the operator made read-only still serves.
    m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = Reason("Cannot open", path);
        return;
    }
    if (LockFd(m_fd) != 0) {
        // Built before close, which may change errno.
        m_error = Reason("Cannot lock", path);
        close(m_fd);
        m_fd = -1;
    }
}

CFileLock::~CFileLock()
{
    // Closing the descriptor releases the lock.
    if (m_fd >= 0)
        close(m_fd);
}

bool CFileLock::Held(std::string& error) const
{
    if (m_fd >= 0)
        return true;
    error = m_error;
    return false;
}

bool ReadSmallFile(const std::string& path, std::string& content, std::string& error, bool* missing)
{
    if (missing)
        *missing = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only ENOENT counts as missing; a file that exists but may not be opened is a plain
        // error.
        if (missing)
            *missing = errno == ENOENT;
        error = Reason("Cannot open", path);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // A directory gets this far without any error, so errno has nothing to say here.
        error = "Not a file: " + path;
        close(fd);
        return false;
    }
    // A failed open leaves the caller's content untouched, but a read error below leaves the part
    // read so far.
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
    }
    close(fd);
    return true;
}

bool ReplaceFileDurably(const std::string& path, const std::string& content, std::string& error)
{
    // One fixed name: the callers hold the pool's lock, and a leftover from a crash is simply overwritten.
    const std::string temporary = path + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Reason("Cannot create", temporary);
        return false;
    }
    // The data must be on disk before the rename, or a power loss could leave the final name on an
    // incomplete file.
    const bool written = WriteAll(fd, content) && fsync(fd) == 0;
    if (!written)
        error = Reason("Cannot write", temporary);
    // The descriptor is closed either way, but a close error counts only after a good write, so
    // the first reason is kept.
    if (close(fd) != 0 && written) {
        error = Reason("Cannot write", temporary);
        unlink(temporary.c_str());
        return false;
    }
    if (!written) {
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = Reason("Cannot replace", path);
        unlink(temporary.c_str());
        return false;
    }
    // The new content is already in place here, so false does not mean that the old file is still
    // there.
    if (!SyncFolderOf(path)) {
        error = Reason("Cannot sync the folder of", path);
        return false;
    }
    return true;
}

// The lock belongs to this opening of the file, so a caller already holding a CFileLock on the
// same path would wait here forever.
bool AppendDurably(const std::string& path, const std::string& text, std::string& error)
{
    const int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Reason("Cannot open", path);
        return false;
    }
    // O_APPEND puts each write at the end; the lock keeps a writer on a share
    // without atomic appends from cutting into another's line.
    bool done = LockFd(fd) == 0;
    if (done) {
        // A writer killed inside its write leaves a torn line: begin on a fresh one.
        struct stat info {};
        char lastByte = '\n';
        // Needs the read access asked for above. An empty file or a failed read counts as ending
        // in a newline, so nothing is put in front.
        if (fstat(fd, &info) == 0 && info.st_size > 0 && pread(fd, &lastByte, 1, info.st_size - 1) != 1)
            lastByte = '\n';
        // One newline if the last byte is anything else: after a torn "abc", appending "def\n"
        // writes "\ndef\n".
        std::string line(lastByte == '\n' ? 0 : 1, '\n');
        line += text;
        done = WriteAll(fd, line) && fsync(fd) == 0;
    }
    if (!done)
        error = Reason("Cannot write", path);
    if (close(fd) != 0 && done) {
        error = Reason("Cannot write", path);
        done = false;
    }
    return done;
}

// Really opens the file for appending, so an absent one is created and stays behind empty;
// existing content is not touched.
bool CanAppend(const std::string& path, std::string& error)
{
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Reason("Cannot open", path);
        return false;
    }
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    if (!regular)
        error = "Not a file: " + path;
    return regular;
}
