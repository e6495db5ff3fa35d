#include "cli/Terminal.h"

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

// A console's handle is signalled while input events wait; a file or a pipe always.
bool WaitForInput(std::FILE* stream, int timeoutMs)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (handle == INVALID_HANDLE_VALUE)
        return true;
    return WaitForSingleObject(handle, static_cast<DWORD>(timeoutMs)) != WAIT_TIMEOUT;
}

int TerminalColumns(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (handle == INVALID_HANDLE_VALUE || GetConsoleScreenBufferInfo(handle, &info) == 0)
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}
