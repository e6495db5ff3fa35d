#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The EEPROM image kept in a plain binary file between runs.

// Reads up to size bytes from path into bytes (a shorter file fills only its
// own length). False with a reason when the file exists but cannot be read;
// *missing is set when it does not exist.
bool LoadImageFile(const std::string& path, std::vector<std::uint8_t>& bytes, bool* missing,
                   std::string* error);

// Writes a temporary file beside path and renames it over path, so a crash
// leaves either the old image or the new one, never a torn one.
bool SaveImageFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
