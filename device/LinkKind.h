#pragma once

#include <cstdint>

// How a device connection reaches the chip. Every value but LINK_UART means USB.
using LinkKind = std::uint8_t;
constexpr LinkKind LINK_USB = 0;
constexpr LinkKind LINK_UART = 1;
