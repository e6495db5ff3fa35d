#include "cli/Terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

bool StandardInputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

bool StandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

bool WaitForInput(std::FILE* stream, int timeoutMs)
{
    pollfd ready{fileno(stream), POLLIN, 0};
    // Only a time-out gives 0; an error's -1 counts as ready.
    return poll(&ready, 1, timeoutMs) != 0;
}

int TerminalColumns(std::FILE* stream)
{
    const int fd = fileno(stream);
    if (fd < 0 || isatty(fd) != 1)
        return 0;
    winsize size {};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}
