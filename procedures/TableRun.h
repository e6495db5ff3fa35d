#pragma once

#include <cstdint>
#include <functional>

#include "procedures/WriteTable.h"

// Consecutive table bytes that matter, as one write command carries them.
struct CTableRun {
    std::uint16_t address = 0;  // EEPROM address of the first byte
    int size = 0;               // 1 to TABLE_WRITE_RUN_LIMIT
    std::uint8_t bytes[TABLE_WRITE_RUN_LIMIT] = {};
};

// Walks the first n table characters (n even) run by run and hands each run
// that holds bytes to visit, with the character index behind it; stops when
// visit returns false and then returns false itself.
// A pair that begins with "*" ends a run and is consumed with it; a run of
// TABLE_WRITE_RUN_LIMIT bytes ends without consuming more. "5*" gives 0x50,
// as the hex packing drops the "*".
bool ForEachTableRun(const char* table, int n, const std::function<bool(const CTableRun& run, int end)>& visit);
