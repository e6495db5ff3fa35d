#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class COperator;
struct CTableFileError;

// The table reader on an open stream (a file, or memory through fmemopen), so
// every entry point parses the same way. Same contract as ReadTableFile, less
// the opening of the file.
bool ReadTableStream(std::FILE* file, char* pszText, std::int32_t* pnChars, COperator& op,
                     CTableFileError* where = nullptr, std::string* fileBytes = nullptr);
