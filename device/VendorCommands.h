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

// Standard HCI commands that every controller answers (OGF 0x04, informational).
// Read Local Version Information is OP_READ_LOCAL_VERSION (link/HciPacket.h).
constexpr std::uint16_t OP_READ_BD_ADDR = 0x1009;
constexpr int LOCAL_VERSION_SIZE = 8; // HCI version, revision (2), LMP version, manufacturer (2), LMP subversion (2)
constexpr int BD_ADDR_SIZE = 6;       // least significant byte first

constexpr std::uint32_t COMMAND_TIMEOUT_MS = 2000;

// The connection's buffers are the link's (RESPONSE_BUFFER_SIZE, COMMAND_BUFFER_SIZE).
constexpr int RETURN_PARAMS_CAPACITY = 251; // the most an event carries after its status
constexpr int READ_DATA_SKIP = 3;           // bytes ahead of a read's data in its return parameters
