#pragma once

#include <cstdint>

#include "link/HciPacket.h"

// Vendor-specific HCI commands (OGF 0x3F). On the wire the low byte goes first.
constexpr std::uint16_t OP_READ_MEMORY = 0xFC09;
constexpr std::uint16_t OP_WRITE_MEMORY = 0xFC0A;
constexpr std::uint16_t OP_WRITE_EEPROM = 0xFC27;
constexpr std::uint16_t OP_READ_EEPROM = 0xFC29;
constexpr std::uint16_t OP_DEFAULTS_STEP1 = 0xFC2C;
constexpr std::uint16_t OP_DEFAULTS_STEP2 = 0xFC2B;
constexpr std::uint16_t OP_DEFAULTS_STEP3 = 0xFC3E;
constexpr std::uint16_t OP_CLEAR_PREPARE = 0xFC2D;

constexpr std::uint32_t COMMAND_TIMEOUT_MS = 2000;

// The connection's buffers are the link's (RESPONSE_BUFFER_SIZE, COMMAND_BUFFER_SIZE).
constexpr int RETURN_PARAMS_CAPACITY = 251; // the most an event carries after its status
constexpr int READ_DATA_SKIP = 3;           // bytes ahead of a read's data in its return parameters
