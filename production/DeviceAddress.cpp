/*
 * Converts a device address between its number, its colon-separated text with the highest byte
 * first, and its EEPROM bytes with the lowest first.
 */
#include "production/DeviceAddress.h"

#include <cstdio>

#include "tablefile/HexText.h"

std::string DeviceAddressText(DeviceAddress address)
{
    // Six digit pairs, five colons and the terminator make 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", static_cast<unsigned>(address >> 40 & 0xFF),
                  static_cast<unsigned>(address >> 32 & 0xFF), static_cast<unsigned>(address >> 24 & 0xFF),
                  static_cast<unsigned>(address >> 16 & 0xFF), static_cast<unsigned>(address >> 8 & 0xFF),
                  static_cast<unsigned>(address & 0xFF));
    return text;
}

std::optional<DeviceAddress> ParseDeviceAddress(const std::string& text)
{
    // The fixed length keeps every index below inside the text; the last pair ends at index 16, so
    // no colon is looked for after it.
    if (text.size() != 17)
        return std::nullopt;
    DeviceAddress address = 0;
    for (int i = 0; i < DEVICE_ADDRESS_BYTES; ++i) {
        const int high = HexDigitValue(text[3 * i]);
        const int low = HexDigitValue(text[3 * i + 1]);
        if (high < 0 || low < 0 || (i < DEVICE_ADDRESS_BYTES - 1 && text[3 * i + 2] != ':'))
            return std::nullopt;
        address = address << 8 | static_cast<DeviceAddress>(high << 4 | low);
    }
    return address;
}

void DeviceAddressToEeprom(DeviceAddress address, std::uint8_t (&bytes)[DEVICE_ADDRESS_BYTES])
{
    // 00:1A:7D:10:00:01 is stored as 01 00 10 7D 1A 00.
    for (int i = 0; i < DEVICE_ADDRESS_BYTES; ++i)
        bytes[i] = static_cast<std::uint8_t>(address >> (8 * i) & 0xFF);
}

DeviceAddress DeviceAddressFromEeprom(const std::uint8_t* bytes)
{
    DeviceAddress address = 0;
    // Starts at the highest byte, undoing DeviceAddressToEeprom; bytes must hold
    // DEVICE_ADDRESS_BYTES values.
    for (int i = DEVICE_ADDRESS_BYTES - 1; i >= 0; --i)
        address = address << 8 | bytes[i];
    return address;
}
