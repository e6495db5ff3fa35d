#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The file operations the address pool and the record log rely on, in the
// platform's own terms (linux/DurableFiles.cpp). None of them blocks at the
// open: a FIFO, a device or a folder is refused at once.

// How a lock that another process holds is waited for.
struct CLockWait {
    std::function<bool()> stopAsked; // looked at while waiting: true gives up
    std::function<void()> waiting;   // called once, when another holder makes it wait
};

// An exclusive lock held from construction to destruction on a lock file of
// its own, made when missing and never replaced, so no editor and no rename
// of a file beside it can split it. Other processes that lock the same file
// wait for it, as wait says.
class CFileLock {
public:
    CFileLock(const std::string& path, const CLockWait& wait = {});
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // False, with the reason, when the file could not be opened or locked, or
    // the wait was given up.
    bool Held(std::string& error) const;
    // True when the wait was given up on request.
    bool Stopped() const { return m_stopped; }

private:
    std::intptr_t m_fd = -1; // a descriptor, or a handle on Windows
    std::string m_error;
    bool m_stopped = false;
};

// The first line of every lock file, so that the file is known for what it is.
constexpr const char* LOCK_FILE_HEADER = "# talvik-cli locks the address pool beside it with this file. Do not remove.\n";

// The whole content of a regular file; false, with the reason, when it cannot
// be read. A missing file reads as false with *missing set. With noFollow a
// symbolic link is refused. Reading stops after limit bytes.
bool ReadSmallFile(const std::string& path, std::string& content, std::string& error, bool* missing = nullptr,
                   bool noFollow = false, std::size_t limit = SIZE_MAX);

// Replaces the file's content so that a crash at any moment leaves either the
// old content or the new: WriteWholeFile's safe path only, never in place
// (DurableFiles.cpp).
bool ReplaceFileDurably(const std::string& path, const std::string& content, std::string& error);

// Appends the text in one write to a regular file opened for appending
// (created when missing), under the file's lock, and syncs it: a line is
// never mixed with another writer's, and a line that cannot be written whole
// is cut back, so the file ends where it ended before.
bool AppendDurably(const std::string& path, const std::string& text, std::string& error);

// True when the path is a regular file that can be opened for appending (it
// is created when missing).
bool CanAppend(const std::string& path, std::string& error);
