#include "sim/ImageFile.h"

#include <atomic>

#include <windows.h>

namespace {

std::string Reason(const std::string& what, const std::string& path)
{
    return what + " " + path + ": error " + std::to_string(GetLastError());
}

} // namespace

bool LoadImageFile(const std::string& path, std::vector<std::uint8_t>& bytes, bool* missing, std::string* error)
{
    if (missing)
        *missing = false;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND && missing) {
            *missing = true;
            return true;
        }
        if (error)
            *error = Reason("cannot open image", path);
        return false;
    }
    std::size_t filled = 0;
    bool ok = true;
    while (filled < bytes.size()) {
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + filled, static_cast<DWORD>(bytes.size() - filled), &got, nullptr)) {
            ok = false;
            if (error)
                *error = Reason("cannot read image", path);
            break;
        }
        if (got == 0)
            break;
        filled += got;
    }
    CloseHandle(file);
    return ok;
}

bool SaveImageFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Unique per save, so two chips sharing a folder never write the same temporary.
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        path + ".tmp" + std::to_string(GetCurrentProcessId()) + "." + std::to_string(counter++);
    const HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    const bool closed = CloseHandle(file) != 0;
    if (!ok || !closed || !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}
