/*
 * Does the locking, reading, replacing and appending of small files through the Win32 API.
 * Replacement writes and flushes a temporary, then moves it over the target; an append locks the
 * whole file, ends an unfinished last line and flushes. CFileLock keeps its handle open for as
 * long as the lock is needed, and callers must ask Held whether it was obtained. System error
 * texts come from GetLastError, so they are built before cleanup calls can replace the code.
 */
#include "production/DurableFiles.h"

#include <windows.h>

namespace {

HANDLE AsHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

std::string Reason(const std::string& what, const std::string& path)
{
    // Read first, since the calls below may set a new code.
    const DWORD code = GetLastError();
    char text[256] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied". If no message is found, the bare number is given instead.
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.'))
        text[--n] = '\0';
    return what + " " + path + ": " + (n > 0 ? text : "error " + std::to_string(code));
}

bool WriteAll(HANDLE file, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        // A write that reports success but takes no bytes counts as failure, or the loop would
        // never end.
        if (!WriteFile(file, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
            written == 0)
            return false;
        done += written;
    }
    return true;
}

// The whole file, waiting for other holders: other processes that lock it wait.
bool LockWhole(HANDLE file)
{
    // The zeroed offset starts the range at byte 0, and the two MAXDWORD halves of the length
    // stretch it past any real end of file, so bytes appended later are covered too.
    OVERLAPPED at {};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at) != 0;
}

bool IsDiskFile(HANDLE file)
{
    // Turns away devices and pipes, such as NUL, which CreateFileA opens like files.
    return GetFileType(file) == FILE_TYPE_DISK;
}

// Lets several processes have the file open at once, so that a second one waits at the lock
// instead of failing to open with a sharing violation.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

CFileLock::CFileLock(const std::string& path)
{
    // Read access is enough for a lock, so a pool file the operator made read-only still serves.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = Reason("Cannot open", path);
        return;
    }
    if (!LockWhole(file)) {
        m_error = Reason("Cannot lock", path);
        CloseHandle(file);
        return;
    }
    // Stored only once the lock is held, because Held and the destructor take any value but -1 as
    // a locked, open handle.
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

bool ReadSmallFile(const std::string& path, std::string& content, std::string& error, bool* missing)
{
    if (missing)
        *missing = false;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A missing folder counts as a missing file too, while a refused access does not.
        if (missing)
            *missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
        error = Reason("Cannot open", path);
        return false;
    }
    if (!IsDiskFile(file)) {
        error = "Not a file: " + path;
        CloseHandle(file);
        return false;
    }
    // Cleared only after the checks, so a failed open leaves content alone; a later read error
    // leaves what was read so far.
    content.clear();
    char buffer[4096];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            error = Reason("Cannot read", path);
            CloseHandle(file);
            return false;
        }
        // A successful read of zero bytes is the end of the file.
        if (n == 0)
            break;
        content.append(buffer, n);
    }
    CloseHandle(file);
    return true;
}

bool ReplaceFileDurably(const std::string& path, const std::string& content, std::string& error)
{
    // One fixed name: the callers hold the pool's lock, and a leftover from a crash is simply overwritten.
    const std::string temporary = path + ".tmp";
    // Share mode 0 keeps everyone else out of the temporary while it is written, and CREATE_ALWAYS
    // empties a leftover one.
    const HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = Reason("Cannot create", temporary);
        return false;
    }
    // Flushed before the move, so that the final name is not given to data still in the cache.
    const bool written = WriteAll(file, content) && FlushFileBuffers(file);
    if (!written)
        error = Reason("Cannot write", temporary);
    // Must come before the move or the delete: this handle shares nothing, so either would fail
    // while it is open.
    const bool closed = CloseHandle(file) != 0;
    if (!written || !closed) {
        // If the write failed, its reason is already in error and is kept.
        if (written)
            error = Reason("Cannot write", temporary);
        DeleteFileA(temporary.c_str());
        return false;
    }
    // Write-through: the move is on the disk when it returns, the folder's entry with it.
    if (!MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = Reason("Cannot replace", path);
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

// The lock belongs to this handle, so a caller already holding a CFileLock on the same path would
// wait on itself.
bool AppendDurably(const std::string& path, const std::string& text, std::string& error)
{
    // Read access is there for the look at the last byte. FILE_APPEND_DATA without general write
    // access is what makes writes go to the end.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | FILE_APPEND_DATA, SHARE_ALL, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = Reason("Cannot open", path);
        return false;
    }
    // Append access puts each write at the end; the lock keeps writers from cutting into another's line.
    bool done = LockWhole(file);
    if (done) {
        // A writer killed inside its write leaves a torn line: begin on a fresh one.
        char lastByte = '\n';
        LARGE_INTEGER size {};
        if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
            OVERLAPPED at {};
            // The position of the last byte is split into 32-bit halves: for a size of 0x100000001
            // it is 0x100000000, giving Offset 0 and OffsetHigh 1.
            at.Offset = static_cast<DWORD>((size.QuadPart - 1) & 0xFFFFFFFF);
            at.OffsetHigh = static_cast<DWORD>((size.QuadPart - 1) >> 32);
            DWORD n = 0;
            // If the byte cannot be read, the line is taken as finished and no newline is added.
            if (!ReadFile(file, &lastByte, 1, &n, &at) || n != 1)
                lastByte = '\n';
        }
        // Empty if the file ends in a newline, otherwise one newline; it goes out in the same
        // buffer as the text.
        std::string line(lastByte == '\n' ? 0 : 1, '\n');
        line += text;
        done = WriteAll(file, line) && FlushFileBuffers(file);
    }
    if (!done)
        error = Reason("Cannot write", path);
    if (!CloseHandle(file) && done) {
        error = Reason("Cannot write", path);
        done = false;
    }
    return done;
}

// Tests by opening, so an absent file is created and left empty; existing content stays as it is.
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
