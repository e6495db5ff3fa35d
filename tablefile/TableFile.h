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

// Where a table file failed, for a front end that names it (the command line).
struct CTableFileError {
    std::size_t line = 0;   // of a character outside the format, from 1; 0 for any other failure
    std::size_t column = 0; // from 1
    std::string character;  // as "c = %c" shows it
    std::string reason;     // why the file could not be opened, in the system's words
};

// Reads the table file at path into pszText (TABLE_TEXT_CAPACITY characters)
// and its count into *pnChars. Problems are shown to op as warnings, and
// where, when given, learns where they lie. On failure neither pszText nor
// *pnChars changes. fileBytes, when given, receives the file's bytes as they
// were read and parsed (one read, so a digest of them is of the table loaded).
bool ReadTableFile(const std::string& path, char* pszText, std::int32_t* pnChars, COperator& op,
                   CTableFileError* where = nullptr, std::string* fileBytes = nullptr);

// "FILE:LINE:COLUMN: c = Z" for a character outside the format, "FILE: REASON"
// for a file that could not be opened; empty when the error names neither.
std::string TableErrorLine(const std::string& path, const CTableFileError& where);
