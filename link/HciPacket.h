#pragma once

#include <cstdint>

// HCI packets as the links carry them: the transport's packet types, the
// buffers' sizes and where an event keeps what it answers.

// H4 packet indicators, also the packet type ahead of a packet on a driver's socket.
constexpr std::uint8_t H4_COMMAND = 0x01;
constexpr std::uint8_t H4_EVENT = 0x04;

// One HCI event without transport prefix: code, parameter length, at most 255 parameter bytes.
constexpr int RESPONSE_BUFFER_SIZE = 256;
// The largest command an 8-bit length allows (261), framed.
constexpr int COMMAND_BUFFER_SIZE = 300;
// The largest HCI event: its code, its length byte and 255 parameter bytes.
constexpr int MAX_EVENT_SIZE = 2 + 255;
