#pragma once

#include <cstdint>
#include <string>

// The file operations the address pool and the record log rely on, in the
// platform's own terms (linux/DurableFiles.cpp).

// An exclusive lock on a file, held from construction to destruction; other
// processes that lock the same file wait for it.
class CFileLock {
public:
    explicit CFileLock(const std::string& path);
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // False, with the reason, when the file could not be opened or locked.
    bool Held(std::string& error) const;

private:
    std::intptr_t m_fd = -1; // a descriptor, or a handle on Windows
    std::string m_error;
};

// The whole content of a file; false, with the reason, when it cannot be read.
// A missing file reads as false with *missing set.
bool ReadSmallFile(const std::string& path, std::string& content, std::string& error, bool* missing = nullptr);

// Replaces the file's content so that a crash at any moment leaves either the
// old content or the new: written to a temporary file beside it, synced,
// renamed over it, and the folder synced.
bool ReplaceFileDurably(const std::string& path, const std::string& content, std::string& error);

// Appends the text in one write to a file opened for appending (created when
// missing), under the file's lock, and syncs it: a line is never half-written
// or mixed with another writer's.
bool AppendDurably(const std::string& path, const std::string& text, std::string& error);

// True when the file can be opened for appending (it is created when missing).
bool CanAppend(const std::string& path, std::string& error);
