#pragma once

#include <cstddef>
#include <cstdint>

// Receives every HCI packet a link exchanges, for an on-the-wire trace.
// A packet is given as on an H4 line: its type byte (0x01 command, 0x04 event)
// followed by the packet. Called from the procedure's thread and from link threads.
class CPacketTrace {
public:
    virtual ~CPacketTrace() = default;
    virtual void Record(bool received, const std::uint8_t* packet, std::size_t length) = 0;
};
