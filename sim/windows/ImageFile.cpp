/*
 * Loads and saves an image held as a byte vector, using Win32 file calls. Both directions first
 * ask IsImagePlace whether the path is a regular file or a free name. Loading fills the caller's
 * vector without resizing it. Saving writes a temporary file beside the target and moves it into
 * place as the last step, so a failed write leaves the previous image as it was.
 */
#include "sim/ImageFile.h"

#include <atomic>
#include <cstdio>
#include <random>

#include <windows.h>

namespace {

std::string Reason(const std::string& what, const std::string& path, DWORD code)
{
    return what + " " + path + ": error " + std::to_string(code);
}

// False with a reason when path names something that is no image (a folder, a device).
bool IsImagePlace(const std::string& path, bool& exists, std::string* error)
{
    exists = false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        // Only this code means a free name, reported as true with exists still false. Other codes,
        // such as access denied, are failures.
        if (code == ERROR_FILE_NOT_FOUND)
            return true;
        if (error)
            *error = Reason("cannot use image", path, code);
        return false;
    }
    // Access 0 asks for no read or write rights, and sharing everything avoids conflicts with
    // handles others hold. The handle serves only to tell a disk file from a device.
    const HANDLE probe = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    const bool disk = probe != INVALID_HANDLE_VALUE && GetFileType(probe) == FILE_TYPE_DISK;
    if (probe != INVALID_HANDLE_VALUE)
        CloseHandle(probe);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || !disk) {
        if (error)
            *error = "image " + path + " is not a regular file";
        return false;
    }
    exists = true;
    return true;
}

} // namespace

bool LoadImageFile(const std::string& path, std::vector<std::uint8_t>& bytes, bool* missing, std::string* error)
{
    if (missing)
        *missing = false;
    bool exists = false;
    if (!IsImagePlace(path, exists, error))
        return false;
    if (!exists) {
        // A new name is an image yet to be written; a missing folder is none.
        const std::size_t slash = path.find_last_of("\\/");
        // Keeps the separator, so "C:\chip.img" gives the root "C:\" and not "C:", which would
        // mean the current folder on that drive.
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        const DWORD attributes = GetFileAttributesA(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (error)
                *error = "cannot use image " + path + ": its folder does not exist";
            return false;
        }
        // Success without a file: bytes keeps what the caller put in it, and only *missing tells
        // this from a real load.
        if (missing)
            *missing = true;
        return true;
    }
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error)
            *error = Reason("cannot open image", path, GetLastError());
        return false;
    }
    std::size_t filled = 0;
    bool ok = true;
    // The vector's size decides how much is read. With 256 bytes wanted and 100 in the file, the
    // second read gets 0 and ends the loop, leaving bytes 100 to 255 untouched; a longer file is
    // read only up to 256.
    while (filled < bytes.size()) {
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + filled, static_cast<DWORD>(bytes.size() - filled), &got, nullptr)) {
            ok = false;
            if (error)
                *error = Reason("cannot read image", path, GetLastError());
            break;
        }
        if (got == 0)
            break;
        filled += got;
    }
    CloseHandle(file);
    return ok;
}

bool SaveImageFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error)
{
    bool exists = false;
    if (!IsImagePlace(path, exists, error))
        return false;
    // An unpredictable name, made exclusively.
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%lu.%u.%08x%08x.tmp", GetCurrentProcessId(), counter++, entropy(),
                      entropy());
        // Staying in the target's folder keeps the later move on one volume, where it needs no
        // copy.
        temporary = path + suffix;
        // CREATE_NEW fails if the name is taken, and only that failure earns another attempt with
        // a new suffix.
        file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        if (error)
            *error = Reason("cannot save image", path, GetLastError());
        return false;
    }
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size() && FlushFileBuffers(file);
    // Taken before CloseHandle, which could overwrite the error code.
    DWORD failure = ok ? 0 : GetLastError();
    // CloseHandle stands first so that it runs even after a failed write. The file was opened
    // without sharing, so the move below needs it closed.
    ok = CloseHandle(file) && ok;
    if (ok && !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        failure = GetLastError();
    }
    if (!ok) {
        if (error)
            *error = Reason("cannot save image", path, failure ? failure : GetLastError());
        DeleteFileA(temporary.c_str());
    }
    return ok;
}
