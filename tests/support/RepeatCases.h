#pragma once

#include <gtest/gtest.h>

#include <ostream>

// A chip that sends each answer a second time just before its next answer:
// in the same write or packet burst as it, or gapMs ahead of it, so that the
// link reads the repeat first and the command's own answer only later; and
// which of three writes it refuses. The same cases for every link.
struct CRepeatCase {
    const char* name;
    int gapMs;
    int refused;
};
inline void PrintTo(const CRepeatCase& c, std::ostream* os) { *os << c.name; }

inline auto RepeatCases()
{
    return ::testing::Values(CRepeatCase {"LastRefusedTogether", 0, 2}, CRepeatCase {"LastRefusedApart", 50, 2},
                             CRepeatCase {"MiddleRefusedTogether", 0, 1}, CRepeatCase {"MiddleRefusedApart", 50, 1});
}
