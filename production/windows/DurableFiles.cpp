/*
 * Locks, reads and appends to files that several processes may use at once. Files are opened with
 * full sharing, so writers are kept apart by locks over the whole file and not by failed opens. A
 * CFileLock reports the outcome of its constructor through Held and keeps the lock until it is
 * destroyed. Failure texts mostly come from Reason, which reads the system's last error and so has
 * to run before another system call replaces it.
 */
#include "production/DurableFiles.h"

#include "tablefile/SystemFile.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include <windows.h>

namespace {

HANDLE AsHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

std::string Reason(const std::string& what, const std::string& path)
{
    const long error = LastSystemError();
    return what + " " + path + ": " + SystemErrorText(error);
}

bool WriteAll(HANDLE file, const std::string& text)
{
    return ::WriteAll(reinterpret_cast<std::intptr_t>(file), text.data(), text.size());
}

// The whole file, waiting for other holders: other processes that lock it wait.
bool LockWhole(HANDLE file)
{
    // Offset 0 with the greatest length also covers bytes past the present end, where an append
    // will write. The handle must be opened without FILE_FLAG_OVERLAPPED, or the call could return
    // before the lock is granted.
    OVERLAPPED at {};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at) != 0;
}

bool IsDiskFile(HANDLE file)
{
    return GetFileType(file) == FILE_TYPE_DISK;
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

namespace {

// The lock of another holder is waited for in an overlapped LockFileEx, so
// that waiters take their turn as the system queues them, while the stop
// request is looked at; a wait given up is cancelled.
enum class LockWaitEnd { Locked, Stopped, Failed };

// The handle must be opened with FILE_FLAG_OVERLAPPED: otherwise the waiting LockFileEx would
// block, and stopAsked would not be looked at until the lock came. Either callback may be empty.
LockWaitEnd LockWaiting(HANDLE file, const CLockWait& wait)
{
    OVERLAPPED at {};
    at.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (at.hEvent == nullptr)
        return LockWaitEnd::Failed;
    LockWaitEnd end = LockWaitEnd::Locked;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) {
        DWORD code = GetLastError();
        if (code == ERROR_IO_PENDING) {
            DWORD ignored = 0;
            GetOverlappedResult(file, &at, &ignored, TRUE);
            code = ERROR_LOCK_VIOLATION;
        }
        end = LockWaitEnd::Failed;
        if (code == ERROR_LOCK_VIOLATION) {
            // Said once, before the wait: the operator sees why nothing happens.
            if (wait.waiting)
                wait.waiting();
            ResetEvent(at.hEvent);
            DWORD ignored = 0;
            if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at)) {
                end = LockWaitEnd::Locked;
            } else if (GetLastError() == ERROR_IO_PENDING) {
                for (;;) {
                    if (WaitForSingleObject(at.hEvent, 20) == WAIT_OBJECT_0) {
                        end = GetOverlappedResult(file, &at, &ignored, FALSE) ? LockWaitEnd::Locked
                                                                               : LockWaitEnd::Failed;
                        break;
                    }
                    if (wait.stopAsked && wait.stopAsked()) {
                        // Cancelling is only a request, and the lock may be granted at the same
                        // moment. Waiting for the result settles which it was and keeps the
                        // OVERLAPPED and its event alive until the system is done with them; a
                        // lock won this late is given back.
                        CancelIoEx(file, &at);
                        const bool locked = GetOverlappedResult(file, &at, &ignored, TRUE) != 0;
                        if (locked)
                            UnlockFile(file, 0, 0, MAXDWORD, MAXDWORD);
                        end = LockWaitEnd::Stopped;
                        break;
                    }
                }
            }
        }
    }
    CloseHandle(at.hEvent);
    return end;
}

} // namespace

CFileLock::CFileLock(const std::string& path, const CLockWait& wait)
{
    // Made once with its first line; opened for the lock with overlapped
    // access, so the wait can be given up.
    const HANDLE made = CreateFileA(path.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
        WriteAll(made, LOCK_FILE_HEADER);
        CloseHandle(made);
    }
    // A failed creation above is no error yet, as the file may already be there; this open
    // decides. The flag opens a link itself and not its target, so the attribute check below can
    // refuse it.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = Reason("Cannot open", path);
        return;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (!IsDiskFile(file) || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        m_error = "Not a file: " + path;
        CloseHandle(file);
        return;
    }
    const LockWaitEnd end = LockWaiting(file, wait);
    if (end != LockWaitEnd::Locked) {
        m_stopped = end == LockWaitEnd::Stopped;
        m_error = m_stopped ? "Stopped on request while waiting for the pool's lock; nothing was taken"
                            : Reason("Cannot lock", path);
        CloseHandle(file);
        return;
    }
    // Only here does the object take over the handle: each earlier return has closed its own or
    // never had one.
    m_fd = reinterpret_cast<std::intptr_t>(file);
}

CFileLock::~CFileLock()
{
    // Closing the handle releases the lock.
    if (m_fd != -1)
        CloseHandle(AsHandle(m_fd));
}

bool CFileLock::Held(std::string& error) const
{
    if (m_fd != -1)
        return true;
    error = m_error;
    return false;
}

// Stops at limit bytes and still returns true, so content of exactly that size may be cut short.
// With a limit of 5000 and a file of 9000 bytes, two full reads bring 8192 bytes and resize leaves
// 5000. The missing flag is set only when the open finds no such file or folder, which tells
// absence from other failures.
bool ReadSmallFile(const std::string& path, std::string& content, std::string& error, bool* missing, bool noFollow,
                   std::size_t limit)
{
    if (missing)
        *missing = false;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                    noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (missing)
            *missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
        error = Reason("Cannot open", path);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (!IsDiskFile(file) || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        (noFollow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
        error = "Not a file: " + path;
        CloseHandle(file);
        return false;
    }
    content.clear();
    char buffer[4096];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            error = Reason("Cannot read", path);
            CloseHandle(file);
            return false;
        }
        if (n == 0)
            break;
        content.append(buffer, n);
        if (content.size() >= limit) {
            content.resize(limit);
            break;
        }
    }
    CloseHandle(file);
    return true;
}

// The text is written as given, so its closing line feed is the caller's part. Finding the end,
// writing, flushing and any undoing all happen under one lock, which closing the handle releases.
bool AppendDurably(const std::string& path, const std::string& text, std::string& error)
{
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = Reason("Cannot open", path);
        return false;
    }
    if (!IsDiskFile(file)) {
        error = "Not a file: " + path;
        CloseHandle(file);
        return false;
    }
    // Every writer writes at the end under the lock, so no one cuts into another's line.
    bool done = LockWhole(file);
    LARGE_INTEGER end {};
    done = done && SetFilePointerEx(file, LARGE_INTEGER{}, &end, FILE_END);
    if (done) {
        // A writer killed inside its write leaves a torn line: begin on a fresh one.
        char lastByte = '\n';
        LARGE_INTEGER size {};
        if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
            // On this synchronous handle the read also moves the file position: in a file of 10
            // bytes it reads at 9 and leaves the position at 10, the end again, where the write
            // must begin. The offset is split in two halves: 4294967296 becomes Offset 0 and
            // OffsetHigh 1.
            OVERLAPPED at {};
            at.Offset = static_cast<DWORD>((size.QuadPart - 1) & 0xFFFFFFFF);
            at.OffsetHigh = static_cast<DWORD>((size.QuadPart - 1) >> 32);
            DWORD n = 0;
            if (!ReadFile(file, &lastByte, 1, &n, &at) || n != 1)
                lastByte = '\n';
        }
        // A file ending in "x" gets a line feed ahead of the text; an empty file, or one whose
        // last byte could not be read, gets none.
        std::string line(lastByte == '\n' ? 0 : 1, '\n');
        line += text;
        done = WriteAll(file, line) && FlushFileBuffers(file);
        if (!done) {
            // Taken before the undo, whose own calls could replace the last error.
            error = Reason("Cannot write", path);
            // No part of a line stays behind: the file ends where it ended.
            if (SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file))
                FlushFileBuffers(file);
        }
    } else {
        error = Reason("Cannot write", path);
    }
    // CloseHandle stands first in the condition so that it runs after a failure too; done is then
    // already false, and the earlier error text is kept.
    if (!CloseHandle(file) && done) {
        error = Reason("Cannot write", path);
        done = false;
    }
    return done;
}

// Tries the open alone and writes nothing, but a file that was not there is created empty and
// stays. It takes no lock, so a later append may still have to wait or fail.
bool CanAppend(const std::string& path, std::string& error)
{
    const HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, SHARE_ALL, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = Reason("Cannot open", path);
        return false;
    }
    const bool regular = IsDiskFile(file);
    CloseHandle(file);
    if (!regular)
        error = "Not a file: " + path;
    return regular;
}
