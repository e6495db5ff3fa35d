#pragma once

#include <cstdio>
#include <string>

// The platform's part of the table reader: opening the file without letting
// the open (or the first read) hold the window.

enum class TableOpenOutcome { Opened, Refused, NoWriter };

// How long a FIFO or pipe may take to bring its first bytes (or its end).
constexpr int TABLE_PIPE_WAIT_MS = 2000;

// Opens path for reading. Refused: it does not exist, cannot be read, or is
// a device (which would be read without end, or wait for its line). NoWriter:
// a FIFO that no program wrote into within TABLE_PIPE_WAIT_MS. reason, when
// given, learns why it was refused.
std::FILE* OpenTableFile(const std::string& path, TableOpenOutcome& outcome, std::string* reason = nullptr);
