#pragma once

#include <cstdio>

// Whether the tool's standard streams reach a person at a terminal; the
// platform's own answer lives in one adapter per system.
bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();

// Waits at most timeoutMs for input on stream: true once a read would not
// wait (also at the end of the input or on an error, which the read reports).
bool WaitForInput(std::FILE* stream, int timeoutMs);
