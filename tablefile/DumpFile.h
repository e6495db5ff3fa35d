#pragma once

#include <cstdint>
#include <string>

class COperator;

// Writes bytes (size a multiple of 16) as a hex listing that loads back as a
// table, and tells op the outcome. True when the whole file was written.
bool WriteDumpFile(const std::string& path, const std::uint8_t* bytes, int size, COperator& op);

// The listing that WriteDumpFile puts into the file, CR LF line ends included.
// size must be a multiple of 16.
std::string FormatDumpListing(const std::uint8_t* bytes, int size);
