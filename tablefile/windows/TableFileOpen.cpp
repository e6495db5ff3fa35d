#include "tablefile/TableFileOpen.h"

#include "tablefile/SystemFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

std::FILE* OpenTableFile(const std::string& path, TableOpenOutcome& outcome, std::string* reason)
{
    outcome = TableOpenOutcome::Refused;
    const auto refuse = [&](const std::string& why) {
        if (reason)
            *reason = why;
        return nullptr;
    };
    // A device (NUL, a COM port) would be read without end or wait for its line.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return refuse(SystemErrorText(static_cast<long>(GetLastError())));
    const DWORD type = GetFileType(file);
    if (type == FILE_TYPE_CHAR || (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE)) {
        CloseHandle(file);
        return refuse("a device, not a table file");
    }
    if (type == FILE_TYPE_PIPE) {
        // A pipe that brings nothing in time is refused, not waited for.
        DWORD available = 0;
        bool ready = false;
        for (int waited = 0; waited < TABLE_PIPE_WAIT_MS && !ready; waited += 10) {
            if (!PeekNamedPipe(file, nullptr, 0, nullptr, &available, nullptr))
                ready = true; // the writer is gone: the read sees the end
            else if (available > 0)
                ready = true;
            else
                Sleep(10);
        }
        if (!ready) {
            CloseHandle(file);
            outcome = TableOpenOutcome::NoWriter;
            return nullptr;
        }
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "rb");
    if (!stream) {
        _close(fd);
        return nullptr;
    }
    outcome = TableOpenOutcome::Opened;
    return stream;
}
