/*
 * Copies each reported packet, with its direction, into a list guarded by a mutex; Packets returns
 * a copy of that list, so a caller can read it while recording goes on.
 */
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "link/CPacketTrace.h"

// Keeps every packet a link reports, from any of its threads.
class CRecordingTrace : public CPacketTrace {
public:
    struct Packet {
        bool received;
        std::vector<std::uint8_t> bytes;
    };

    void Record(bool received, const std::uint8_t* packet, std::size_t length) override
    {
        std::lock_guard lock(m_mutex);
        m_packets.push_back({received, std::vector<std::uint8_t>(packet, packet + length)});
    }

    std::vector<Packet> Packets() const
    {
        std::lock_guard lock(m_mutex);
        return m_packets;
    }

private:
    // Mutable so that the const Packets can lock it.
    mutable std::mutex m_mutex;
    std::vector<Packet> m_packets;
};
