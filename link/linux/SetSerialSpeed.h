#pragma once

#include <cstdint>

// Sets any baud rate on an open serial descriptor, also those without a
// Bxxx constant (14400, 28800). Kept apart because the kernel's termios2
// header cannot share a source file with <termios.h>.
bool SetSerialSpeed(int fd, std::uint32_t speed);
