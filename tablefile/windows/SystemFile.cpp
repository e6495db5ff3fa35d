// Win32 file primitives: WriteFile until everything is out, and FormatMessage.
#include "tablefile/SystemFile.h"

#include <windows.h>

bool WriteAll(std::intptr_t file, const char* data, std::size_t size)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(file);
    while (size > 0) {
        if (const long injected = InjectedFileFailure(FileCall::Write)) {
            SetLastError(static_cast<DWORD>(injected));
            return false;
        }
        // WriteFile counts in a 32-bit DWORD, so one call gets at most 1 GiB: 2.5 GiB goes out as
        // 1, 1 and 0.5 when each call takes all.
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(handle, data, chunk, &written, nullptr))
            return false;
        // A success that wrote nothing would repeat for ever; the error is set by hand so that
        // LastSystemError has a cause to give.
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

long LastSystemError()
{
    return static_cast<long>(GetLastError());
}

std::string SystemErrorText(long error)
{
    char text[256] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied".
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.' || text[n - 1] == ' '))
        text[--n] = '\0';
    return n > 0 ? std::string(text) : "Error " + std::to_string(error);
}
