#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A Bluetooth device address as a 48-bit number: 00:1A:7D:10:00:05 is 0x001A7D100005.
using DeviceAddress = std::uint64_t;

constexpr int DEVICE_ADDRESS_BYTES = 6;
constexpr DeviceAddress DEVICE_ADDRESS_MAX = 0xFFFFFFFFFFFFull;

// "00:1A:7D:10:00:05", most significant byte first, upper case.
std::string DeviceAddressText(DeviceAddress address);

// Six pairs of hex digits separated by colons, in any case; nothing else.
std::optional<DeviceAddress> ParseDeviceAddress(const std::string& text);

// The EEPROM holds the address least significant byte first, in bytes 0 to 5.
void DeviceAddressToEeprom(DeviceAddress address, std::uint8_t (&bytes)[DEVICE_ADDRESS_BYTES]);
DeviceAddress DeviceAddressFromEeprom(const std::uint8_t* bytes);
