#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/CChipModel.h"

// Picks HCI command packets out of an H4 byte stream however it is chunked.
// Bytes outside a packet that are not the command indicator are line noise
// and are passed over.
class CH4CommandParser {
public:
    static constexpr std::uint8_t H4_COMMAND = 0x01;

    // Takes one byte; true when it completed a command, which Command() then holds.
    bool Push(std::uint8_t byte);

    // True between packets, so the next byte may start a new command.
    bool Idle() const { return !m_inPacket; }

    const std::uint8_t* Command() const { return m_command.data(); }
    std::size_t Length() const { return m_length; }

    void Reset();

private:
    std::array<std::uint8_t, CChipModel::MAX_COMMAND_SIZE> m_command{};
    std::size_t m_length = 0;
    bool m_inPacket = false;
};
