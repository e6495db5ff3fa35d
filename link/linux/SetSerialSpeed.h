#pragma once

#include <cstdint>

// Kept apart because the kernel's termios2 header cannot share a source file
// with <termios.h>.

enum class SpeedResult { Set, Refused, Failed };

// Sets any baud rate on an open serial descriptor, also those without a
// Bxxx constant (14400, 28800, 1000000). Refused when the driver put another
// speed in its place (an adapter whose clock cannot make it).
SpeedResult SetSerialSpeed(int fd, std::uint32_t speed);

// The line's settings as the kernel keeps them (with any speed), taken at
// open and given back at close, so the port is left as it was found.
struct CSavedLine {
    alignas(8) unsigned char bytes[64] = {};
    bool valid = false;
};
void SaveLine(int fd, CSavedLine& saved);
void RestoreLine(int fd, const CSavedLine& saved);
