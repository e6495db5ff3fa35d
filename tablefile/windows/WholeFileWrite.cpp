// Win32 adapter for WriteWholeFile: a temporary file beside the target, made
// durable with FlushFileBuffers and moved over the target with write-through,
// or, for a device, the bytes written in place.
#include "tablefile/WholeFileWrite.h"

#include <atomic>
#include <cstdio>

#include <windows.h>

namespace {

constexpr int TEMP_NAME_ATTEMPTS = 16;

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
        const HANDLE file = CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

WholeFileWriteResult WriteInPlace(const std::string& path, const char* data, std::size_t size)
{
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return WholeFileWriteResult::OpenFailed;
    const bool written = WriteAll(file, data, size);
    const bool closed = CloseHandle(file) != 0;
    return written && closed ? WholeFileWriteResult::Written : WholeFileWriteResult::WriteFailed;
}

WholeFileWriteResult WriteByRename(const std::string& target, DWORD attributes, const char* data, std::size_t size)
{
    std::string tempPath;
    const HANDLE file = CreateTemp(target, tempPath);
    if (file == INVALID_HANDLE_VALUE)
        return WholeFileWriteResult::OpenFailed;

    bool ok = WriteAll(file, data, size);
    ok = ok && FlushFileBuffers(file) != 0;
    ok = (CloseHandle(file) != 0) && ok;
    // The replaced file's attributes (hidden, archive) stay with the name.
    if (ok && attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(tempPath.c_str(), attributes);
    ok = ok && MoveFileExA(tempPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) {
        DeleteFileA(tempPath.c_str());
        return WholeFileWriteResult::WriteFailed;
    }
    return WholeFileWriteResult::Written;
}

// What the path names: a file on a disk, something else that can be opened
// (a device, a pipe), or nothing yet.
enum class Target { DiskFile, Other, Missing, Unusable };

Target Classify(const std::string& path, DWORD& attributes)
{
    attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Target::Unusable;
    const HANDLE probe = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return Target::Missing;
        // A device that is busy or refuses a probe: the write in place tells.
        return attributes == INVALID_FILE_ATTRIBUTES ? Target::Other : Target::Unusable;
    }
    const DWORD type = GetFileType(probe);
    CloseHandle(probe);
    return type == FILE_TYPE_DISK ? Target::DiskFile : Target::Other;
}

} // namespace

WholeFileWriteResult WriteWholeFile(const std::string& path, const char* data, std::size_t size)
{
    if (path.empty() || path.back() == '/' || path.back() == '\\')
        return WholeFileWriteResult::OpenFailed;

    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    switch (Classify(path, attributes)) {
    case Target::DiskFile:
        // A read-only file stays as it is, as an overwrite in place would have refused it.
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return WholeFileWriteResult::OpenFailed;
        return WriteByRename(path, attributes, data, size);
    case Target::Missing:
        return WriteByRename(path, INVALID_FILE_ATTRIBUTES, data, size);
    case Target::Other:
        return WriteInPlace(path, data, size);
    case Target::Unusable:
        break;
    }
    return WholeFileWriteResult::OpenFailed;
}
