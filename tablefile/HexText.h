#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Field widths the procedures read.
constexpr int HEX_ADDRESS_CHARS = 4;
constexpr int HEX_LENGTH_CHARS = 2;
constexpr int HEX_DATA_CHARS = 255;

// The value of an address or length field: the first `chars` characters of
// its text, read as an unsigned base-16 number (strtoul rules).
std::uint32_t ReadHexField(const std::string& fieldText, int chars);

// Packs the hex digits of a terminated text into bytes; returns the number of
// digits stored. out must hold (strlen(text) + 2) / 2 bytes; only the first
// (result + 1) / 2 are written.
std::int32_t HexToBytes(const char* text, std::uint8_t* out);

// Each byte as two upper-case digits.
std::string BytesToHexText(const std::uint8_t* bytes, std::size_t n);

// 0 to 15 for "0"-"9", "A"-"F" and "a"-"f"; -1 for every other character.
int HexDigitValue(char c);

// Appends the byte as two upper-case digits, high nibble first.
void AppendHexByte(std::string& text, std::uint8_t byte);

// An address as the dump's rows and the messages show it: upper-case digits,
// at least four ("%04X").
void AppendHexAddress(std::string& text, int address);
std::string HexAddressText(int address);
