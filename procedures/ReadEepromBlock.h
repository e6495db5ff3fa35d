#pragma once

#include <cstdint>

#include "link/CommandFailure.h"
#include "procedures/CProcedureContext.h"

constexpr int BULK_READ_CHUNK = 128;

// Reads n bytes (0 to 65536) from EEPROM address 0 into destination through
// one connection, moving ctx.progress over 0..n. Shows no message of its own;
// failure, when given, receives why a read failed.
bool ReadEepromBlock(const CProcedureContext& ctx, std::uint8_t* destination, int n,
                     CCommandFailure* failure = nullptr);
