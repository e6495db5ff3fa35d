// Win32 part of WriteWholeFile: a temporary file beside the target, made
// durable with FlushFileBuffers and moved over the target with write-through,
// or the target written in place.
#include "tablefile/WholeFileTarget.h"

#include <atomic>
#include <cstdio>

#include <windows.h>

namespace {

constexpr int TEMP_NAME_ATTEMPTS = 16;
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The system's words for an error, without the closing full stop and line end.
std::string Reason(DWORD error)
{
    char text[256] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.' || text[n - 1] == ' '))
        text[--n] = '\0';
    return n > 0 ? std::string(text) : "Error " + std::to_string(error);
}

bool WriteAll(HANDLE file, const char* data, std::size_t size)
{
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

std::string TempNameFor(const std::string& target, unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%lu.%u.%lx.%u.tmp", GetCurrentProcessId(), counter.fetch_add(1),
                  GetTickCount(), attempt);
    return folder + "." + base + suffix;
}

HANDLE CreateTemp(const std::string& target, std::string& tempPath)
{
    for (unsigned attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
        tempPath = TempNameFor(target, attempt);
        const HANDLE file =
            CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

bool InspectFileTarget(const std::string& path, CFileTarget& target, std::string& reason)
{
    target = CFileTarget{};
    target.path = path;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // A new name is made there; a device answers no attributes and is opened as it is.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return true;
        target.exists = true;
        return true;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        reason = "Is a directory";
        return false;
    }
    target.exists = true;
    const HANDLE probe = CreateFileA(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return true; // busy or refused: the write in place tells why
    BY_HANDLE_FILE_INFORMATION info {};
    target.regular = GetFileType(probe) == FILE_TYPE_DISK;
    // A read-only file, or one with a second hard link, is not this write's to replace.
    target.ownedAlone = target.regular && !(attributes & FILE_ATTRIBUTE_READONLY) &&
                        GetFileInformationByHandle(probe, &info) && info.nNumberOfLinks == 1;
    CloseHandle(probe);
    return true;
}

FileStep ReplaceByRename(const CFileTarget& target, const char* data, std::size_t size, std::string& reason)
{
    std::string tempPath;
    const HANDLE file = CreateTemp(target.path, tempPath);
    if (file == INVALID_HANDLE_VALUE) {
        reason = Reason(GetLastError());
        return FileStep::NotPossible;
    }
    bool ok = WriteAll(file, data, size) && FlushFileBuffers(file);
    DWORD error = ok ? 0 : GetLastError();
    ok = (CloseHandle(file) != 0) && ok;
    if (ok && target.exists) {
        // The replacement keeps the attributes (hidden, archive) of the file it replaces.
        const DWORD attributes = GetFileAttributesA(target.path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesA(tempPath.c_str(), attributes);
    }
    ok = ok && MoveFileExA(tempPath.c_str(), target.path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        reason = Reason(error ? error : GetLastError());
        DeleteFileA(tempPath.c_str());
        return FileStep::NotPossible;
    }
    return FileStep::Done;
}

FileStep WriteFileInPlace(const CFileTarget& target, bool create, const char* data, std::size_t size,
                          std::string& reason)
{
    // A file is emptied at the open; a device (NUL, a COM port) cannot be and is opened as it is.
    const DWORD disposition = create ? CREATE_NEW : target.regular ? TRUNCATE_EXISTING : OPEN_EXISTING;
    const HANDLE file =
        CreateFileA(target.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = Reason(GetLastError());
        return FileStep::NotPossible;
    }
    bool ok = WriteAll(file, data, size);
    // Only a file on a disk is made durable; a device has nothing to flush.
    ok = ok && (GetFileType(file) != FILE_TYPE_DISK || FlushFileBuffers(file));
    const DWORD writeError = ok ? 0 : GetLastError();
    const bool closed = CloseHandle(file) != 0;
    if (!ok || !closed) {
        reason = Reason(ok ? GetLastError() : writeError);
        if (create)
            DeleteFileA(target.path.c_str());
        return FileStep::Failed;
    }
    return FileStep::Done;
}
