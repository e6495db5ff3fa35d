#pragma once

#include <cstddef>
#include <cstdint>

// The chip's answers to the standard HCI commands (every OGF but the vendor
// one) that a host stack sends while it brings a controller up: a
// BR/EDR-only controller with no optional features, so the host asks little.
// Each answer is a full-length Command Complete; a command it does not know
// is answered with status 0x01 (unknown command).
class CStandardCommands {
public:
    static constexpr std::size_t ADDRESS_SIZE = 6;

    // address: the device address that Read BD_ADDR reports, most significant byte first.
    explicit CStandardCommands(const std::uint8_t* address);
    virtual ~CStandardCommands() = default;

    // Writes the answer to command (opcode low, opcode high, P, parameters)
    // into event (257 bytes); answers its length. *known is false for a
    // command answered as unknown.
    virtual std::size_t Execute(const std::uint8_t* command, std::size_t length, std::uint8_t* event, bool* known);

private:
    std::uint8_t m_address[ADDRESS_SIZE];
};
