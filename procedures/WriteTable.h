#pragma once

#include <functional>
#include <string>

#include "procedures/CProcedureContext.h"

constexpr int TABLE_WRITE_RUN_LIMIT = 80;

// "Write Table": asks first, then writes the table (a copy taken by the caller)
// in runs of at most 80 bytes, leaving "*" bytes alone. onConfirmed runs once the
// operator said Yes, before anything is sent (the window disables its button there).
// *bytesWritten, when given, receives the number of bytes written.
ProcedureResult WriteTable(const CProcedureContext& ctx, const std::string& table, int sizeIndex,
                           const std::function<void()>& onConfirmed, int* bytesWritten = nullptr);

// After a successful WriteTable: reads back the bytes the table sets and compares
// them with what was written ("5*" was written as 0x50; "*x" pairs are not looked at).
// resultText receives the mismatch text (also shown as a warning), "Dump table fail!"
// when a read failed, or nothing on a match.
ProcedureResult VerifyWrittenTable(const CProcedureContext& ctx, const std::string& table, int sizeIndex,
                                   std::string& resultText);
