/*
 * Numbers a verification's verdict, with zero standing for none reached.
 */
#pragma once

#include <cstdint>

using VerifyVerdict = std::uint16_t;
constexpr VerifyVerdict VERDICT_NONE = 0;
constexpr VerifyVerdict VERDICT_PASS = 1;
constexpr VerifyVerdict VERDICT_FAIL = 2;
