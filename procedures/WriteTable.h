#pragma once

#include <functional>
#include <string>

#include "procedures/CProcedureContext.h"

constexpr int TABLE_WRITE_RUN_LIMIT = 80;

// "Write Table": asks first, then writes the table (a copy taken by the caller)
// in runs of at most 80 bytes, leaving "*" bytes alone. onConfirmed runs once the
// operator said Yes, before anything is sent (the window disables its button there).
// *bytesWritten, when given, receives the number of bytes written. A table of
// no bytes is refused with a warning before the question; a table longer than
// the selected size is written up to it, and the operator told.
ProcedureResult WriteTable(const CProcedureContext& ctx, const std::string& table, int sizeIndex,
                           const std::function<void()>& onConfirmed, int* bytesWritten = nullptr);

// After a successful WriteTable: reads the chip back and compares it with the
// table as "E2PROM Verify" does, so "5*" and "*5" are differences here as there.
// resultText receives the mismatch text (also shown as a warning), "Dump table fail!"
// when a read failed, or nothing on a match.
ProcedureResult VerifyWrittenTable(const CProcedureContext& ctx, const std::string& table, int sizeIndex,
                                   std::string& resultText);
