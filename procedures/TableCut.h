#pragma once

#include <string>

#include "procedures/CProcedureContext.h"

// Verification and writing take the table only up to the selected EEPROM size
// and only in whole pairs. These say so to the operator instead of keeping quiet.

// Table bytes beyond the selected size, which are neither compared nor written.
int TableBytesLeftOut(int count, int sizeIndex);

// A table of no bytes would "pass" every chip and "write" nothing successfully:
// shown as a warning and true when the extent is empty, so the caller refuses.
bool RefuseEmptyTable(const CProcedureContext& ctx, int count, int sizeIndex, const char* work);

// Tells the operator, when the table was cut, how many bytes were compared or
// written (done: "compared", "written") and how many were left out.
void TellTableCut(const CProcedureContext& ctx, int count, int sizeIndex, const char* done);
