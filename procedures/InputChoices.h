#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tablefile/HexText.h"

// What the operator chooses and types, the same in the window and on the command line.

// The speed list, fastest first.
inline constexpr std::array<std::uint32_t, 12> BAUD_RATES = {921600, 460800, 230400, 115200, 57600, 38400,
                                                             28800,  19200,  14400,  9600,   4800,  2400};
inline constexpr int BAUD_DEFAULT_INDEX = 3;
inline constexpr std::uint32_t BAUD_DEFAULT = BAUD_RATES[BAUD_DEFAULT_INDEX]; // 115200

// The EEPROM size selector: index i means 2^i KB.
inline constexpr std::array<const char*, 7> EEPROM_SIZE_NAMES = {"1K", "2K", "4K", "8K", "16K", "32K", "64K"};
inline constexpr int EEPROM_SIZE_COUNT = static_cast<int>(EEPROM_SIZE_NAMES.size());
inline constexpr int EEPROM_SIZE_DEFAULT_INDEX = 2; // 4K
inline int EepromSizeBytes(int sizeIndex) { return 1024 << sizeIndex; }
inline bool IsEepromSizeIndex(int sizeIndex) { return sizeIndex >= 0 && sizeIndex < EEPROM_SIZE_COUNT; }
// The size selector's name of an index ("1K" to "64K"), and the same form for one beyond it.
inline std::string EepromSizeName(int sizeIndex)
{
    return IsEepromSizeIndex(sizeIndex) ? EEPROM_SIZE_NAMES[sizeIndex] : std::to_string(1 << sizeIndex) + "K";
}

// Field widths: the device name holds DEVICE_NAME_SIZE characters; the hex
// fields are read as far as HEX_ADDRESS_CHARS, HEX_LENGTH_CHARS and HEX_DATA_CHARS.
inline constexpr int DEVICE_NAME_SIZE = 16;
