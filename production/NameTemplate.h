#pragma once

#include <cstdint>
#include <string>

#include "production/DeviceAddress.h"

// The device name made for each unit from a template: "%u" is the unit's
// serial number from the address pool, "%0Nu" the same padded with zeros to N
// digits, "%a" the address's last three bytes in hex ("10002A"), "%%" a "%".
// The name is at most 16 bytes.

// True when every name the template can give fits 16 bytes for serial numbers
// up to maxSerial (0: no pool, so "%u" cannot be used) and it holds no
// control character; otherwise the reason.
bool CheckNameTemplate(const std::string& nameTemplate, std::uint64_t maxSerial, std::string& error);

// The name for one unit; the template has passed CheckNameTemplate. The name
// is not cut: a block lengthened since the check can make it longer than 16
// bytes, which the caller refuses.
std::string ExpandNameTemplate(const std::string& nameTemplate, std::uint64_t serial, DeviceAddress address);
