// Win32 part of WriteWholeFile: a temporary file beside the target, made
// durable with FlushFileBuffers and moved over the target with write-through,
// or the target written in place.
#include "tablefile/WholeFileTarget.h"

#include "tablefile/SystemFile.h"

#include <atomic>
#include <cstdio>
#include <random>

#include <windows.h>

namespace {

constexpr int TEMP_NAME_ATTEMPTS = 16;
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string Reason(DWORD error)
{
    return SystemErrorText(static_cast<long>(error));
}

// The call fails as a test asked, or is made.
bool Injected(FileCall call)
{
    const long error = InjectedFileFailure(call);
    if (error != 0)
        SetLastError(static_cast<DWORD>(error));
    return error != 0;
}

bool WriteAllTo(HANDLE file, const char* data, std::size_t size)
{
    return ::WriteAll(reinterpret_cast<std::intptr_t>(file), data, size);
}

// Errors that say no temporary can be made beside the target, whatever the
// disk holds: the folder refuses it, or the name has no room for it.
bool NoRoomForATemporary(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT || error == ERROR_FILENAME_EXCED_RANGE ||
           error == ERROR_INVALID_NAME;
}

std::string TempNameFor(const std::string& target, unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // The system's random numbers (rand_s): nobody can have the name ready as a link.
    std::random_device entropy;
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%lu.%u.%08x%08x.%u.tmp", GetCurrentProcessId(), counter.fetch_add(1),
                  entropy(), entropy(), attempt);
    return folder + "." + base + suffix;
}

HANDLE CreateTemp(const std::string& target, std::string& tempPath)
{
    for (unsigned attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
        tempPath = TempNameFor(target, attempt);
        if (Injected(FileCall::CreateTemporary))
            return INVALID_HANDLE_VALUE;
        // CREATE_NEW fails on any name already there, a link included.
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

FileStep ReplaceByRename(const CFileTarget& target, const char* data, std::size_t size, std::string& reason,
                         bool* durable, bool ownerMayChange)
{
    *durable = true;
    // Attributes are all a replacement keeps here, and it always can.
    (void)ownerMayChange;
    std::string tempPath;
    const HANDLE file = CreateTemp(target.path, tempPath);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        reason = Reason(error);
        return NoRoomForATemporary(error) ? FileStep::NotPossible : FileStep::Unopened;
    }
    bool ok = WriteAllTo(file, data, size) && !Injected(FileCall::Sync) && FlushFileBuffers(file);
    DWORD error = ok ? 0 : GetLastError();
    const bool closed = CloseHandle(file) != 0 && !Injected(FileCall::Close);
    if (ok && !closed)
        error = GetLastError();
    ok = ok && closed;
    if (ok && target.exists) {
        // The replacement keeps the attributes (hidden, archive) of the file it replaces.
        const DWORD attributes = GetFileAttributesA(target.path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesA(tempPath.c_str(), attributes);
    }
    // Write-through: the move is on the disk when it returns, the folder's entry with it.
    if (ok && (Injected(FileCall::Rename) ||
               !MoveFileExA(tempPath.c_str(), target.path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))) {
        error = GetLastError();
        ok = false;
    }
    if (!ok) {
        reason = Reason(error);
        DeleteFileA(tempPath.c_str());
        return FileStep::Failed;
    }
    if (Injected(FileCall::SyncFolder)) {
        *durable = false;
        reason = Reason(GetLastError());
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
    bool ok = WriteAllTo(file, data, size);
    // Only a file on a disk is made durable; a device has nothing to flush.
    ok = ok && (GetFileType(file) != FILE_TYPE_DISK || (!Injected(FileCall::Sync) && FlushFileBuffers(file)));
    const DWORD writeError = ok ? 0 : GetLastError();
    const bool closed = CloseHandle(file) != 0 && !Injected(FileCall::Close);
    if (!ok || !closed) {
        reason = Reason(ok ? GetLastError() : writeError);
        if (create)
            DeleteFileA(target.path.c_str());
        return FileStep::Failed;
    }
    return FileStep::Done;
}
