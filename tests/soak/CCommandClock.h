#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "link/CPacketTrace.h"

using SoakClock = std::chrono::steady_clock;

// Notes when each command leaves the tool, so that every command's share of an
// operation's time can be held against that command's own time-out.
class CCommandClock : public CPacketTrace {
public:
    struct Sent {
        SoakClock::time_point at;
        std::uint16_t opcode = 0;
    };

    void Record(bool received, const std::uint8_t* packet, std::size_t length) override;

    // The commands sent since the last call, in order.
    std::vector<Sent> Take();

private:
    std::mutex m_mutex;
    std::vector<Sent> m_sent;
};

// How long the tool waits for the answer to a command with this opcode.
std::uint32_t TimeoutOf(std::uint16_t opcode);
