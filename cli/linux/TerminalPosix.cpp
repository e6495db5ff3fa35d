/*
 * Answers the terminal questions through POSIX isatty and poll.
 */
#include "cli/Terminal.h"

#include <poll.h>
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
