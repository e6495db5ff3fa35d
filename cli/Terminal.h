#pragma once

#include <cstdio>

// Whether the tool's standard streams reach a person at a terminal; the
// platform's own answer lives in one adapter per system.
bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();

// Waits at most timeoutMs for input on stream: true once a read would not
// wait (also at the end of the input or on an error, which the read reports).
bool WaitForInput(std::FILE* stream, int timeoutMs);

// The columns of the terminal stream shows on, read afresh each time so that
// a resized window is followed; 0 when stream is no terminal.
int TerminalColumns(std::FILE* stream);

// The help's width: the terminal's, or 80 columns when standard output is none.
inline int HelpColumns()
{
    constexpr int NO_TERMINAL_COLUMNS = 80;
    const int columns = TerminalColumns(stdout);
    return columns > 0 ? columns : NO_TERMINAL_COLUMNS;
}
