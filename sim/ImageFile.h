#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The EEPROM image kept in a plain binary file between runs.

// The image is a regular file or a new name in a folder that exists; a
// symbolic link is followed to one. Anything else is refused, never replaced.

// Reads up to size bytes from path into bytes (a shorter file fills only its
// own length). False with a reason when the file cannot be read or is no
// image (a device, a FIFO, a name in a missing folder); *missing is set when
// it does not exist yet.
bool LoadImageFile(const std::string& path, std::vector<std::uint8_t>& bytes, bool* missing,
                   std::string* error);

// Writes a temporary file (made exclusively) beside path and renames it over
// path, so a crash leaves either the old image or the new one, never a torn
// one. False with a reason when the image could not be saved.
bool SaveImageFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);
