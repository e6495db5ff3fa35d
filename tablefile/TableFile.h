#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class COperator;

constexpr int TABLE_TEXT_CAPACITY = 131072; // two characters per byte of a 64 KB EEPROM
constexpr int TABLE_LINE_LIMIT = 300;       // 299 characters of a line at a time
constexpr int TABLE_FIRST_COLUMN = 5;
// No table file is longer: a 64 KB dump is about 300 KB. A longer one is refused.
constexpr std::size_t TABLE_READ_LIMIT = 4 * 1024 * 1024;       // columns 0 to 4 hold the address and are ignored

// Reads the table file at path into pszText (TABLE_TEXT_CAPACITY characters)
// and its count into *pnChars. Problems are shown to op as warnings. On
// failure neither pszText nor *pnChars changes.
bool ReadTableFile(const std::string& path, char* pszText, std::int32_t* pnChars, COperator& op);
