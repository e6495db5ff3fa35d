/*
 * Formats the first difference found by a verification, from either two table characters or a
 * byte.
 */
#include "procedures/MismatchText.h"

#include <cstdio>

std::string MismatchText(int address, char expectedHigh, char expectedLow, std::uint8_t chipByte)
{
    char text[80];
    std::snprintf(text, sizeof text, "Verify Fail! first addr:%04X, file:%c%c, eeprom:%02X",
                  static_cast<unsigned>(address), expectedHigh, expectedLow, chipByte);
    return text;
}

std::string MismatchText(int address, std::uint8_t expected, std::uint8_t chipByte)
{
    // Two hex digits and the terminator: 0x0A becomes '0' and 'A'.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", expected);
    return MismatchText(address, digits[0], digits[1], chipByte);
}
