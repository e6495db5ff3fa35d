#pragma once

#include <string>

#include "procedures/CProcedureContext.h"

// The dump's path: ".txt" appended unless it stands, in any case, within the last five characters.
std::string DumpPathWithTxt(const std::string& path);

// "E2PROM Dump" after the file dialog: reads 2^sizeIndex KB from address 0 and writes the listing
// to DumpPathWithTxt(path). Nothing is written when the read fails.
ProcedureResult DumpEeprom(const CProcedureContext& ctx, const std::string& path, int sizeIndex);

// The same, writing to path exactly as given: the command line names its file itself.
ProcedureResult DumpEepromToFile(const CProcedureContext& ctx, const std::string& path, int sizeIndex);
