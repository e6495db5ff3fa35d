#pragma once

#include <cstdint>

#include "procedures/WriteTable.h"

// Consecutive table bytes that matter, as one write command carries them.
struct CTableRun {
    std::uint16_t address = 0;  // EEPROM address of the first byte
    int size = 0;               // 0 when the run held only a "*" pair
    std::uint8_t bytes[TABLE_WRITE_RUN_LIMIT] = {};
};

// Gathers the run that starts at the even character index k of the first n
// characters (n even) and returns the index behind it. A pair that begins with
// "*" ends the run and is consumed with it; a run of TABLE_WRITE_RUN_LIMIT bytes
// ends without consuming more. "5*" gives 0x50, as the hex packing drops the "*".
int NextTableRun(const char* table, int k, int n, CTableRun& run);
