#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tablefile/TableFile.h"
#include "tests/support/CCapturedOperator.h"

// What the table reader's tests on both systems share.
inline constexpr char UNTOUCHED = 'Z';
inline constexpr std::int32_t UNTOUCHED_COUNT = -7;

inline const char* const TOO_BIG = "The EEPROM table file is longer than 4 MB, far beyond any table (a 64K dump is about "
                                   "300 KB)!\nNothing was loaded.";

// Reads a table into a store that holds UNTOUCHED everywhere beforehand.
struct CLoad {
    explicit CLoad(const std::string& path) : store(TABLE_TEXT_CAPACITY, UNTOUCHED)
    {
        ok = ReadTableFile(path, store.data(), &count, op);
    }
    std::string Table() const { return std::string(store.data(), count > 0 ? count : 0); }
    bool StoreUntouched() const
    {
        return count == UNTOUCHED_COUNT && store == std::vector<char>(TABLE_TEXT_CAPACITY, UNTOUCHED);
    }

    std::vector<char> store;
    std::int32_t count = UNTOUCHED_COUNT;
    CCapturedOperator op;
    bool ok = false;
};
