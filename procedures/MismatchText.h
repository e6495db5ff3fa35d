#pragma once

#include <cstdint>
#include <string>

// The text that names the first difference between what was expected and what
// the chip holds; every verification uses the same words.
std::string MismatchText(int address, char expectedHigh, char expectedLow, std::uint8_t chipByte);

// The same, for an expected byte rather than a table pair.
std::string MismatchText(int address, std::uint8_t expected, std::uint8_t chipByte);
