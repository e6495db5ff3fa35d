#pragma once

// Whether the tool's standard streams reach a person at a terminal; the
// platform's own answer lives in one adapter per system.
bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();

// Opens the null device on standard input, output and error where they were
// closed at start, so that no file the tool opens later takes one of their
// numbers (a trace on descriptor 2 would receive the messages).
void OpenMissingStandardDescriptors();
