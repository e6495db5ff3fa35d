#include "cli/Terminal.h"

#include <fcntl.h>
#include <io.h>

#include <windows.h>

namespace {

// A console handle answers GetConsoleMode; a file or a pipe does not.
bool IsConsole(DWORD which)
{
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(which);
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

} // namespace

bool StandardInputIsTerminal()
{
    return IsConsole(STD_INPUT_HANDLE);
}

bool StandardErrorIsTerminal()
{
    return IsConsole(STD_ERROR_HANDLE);
}

// Handles are not numbers that a later open reuses, as descriptors are; the C
// library's own descriptors 0 to 2 are, and those are the ones to fill.
void OpenMissingStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) != -1)
            continue;
        const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
        if (opened >= 0 && opened != fd) {
            _dup2(opened, fd);
            _close(opened);
        }
    }
}
