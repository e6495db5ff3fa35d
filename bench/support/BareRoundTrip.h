#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The yardstick for the link's speed: the same exchanges done by one thread
// with nothing but write, poll and read on the port.
struct CBareRoundTrip {
    bool ok = false;
    double seconds = 0;
    std::uint64_t bytesExchanged = 0; // both ways, H4 indicators included
};

// Each event as it came, behind its H4 indicator.
using BareEventSink = std::function<void(const std::uint8_t* event, std::size_t size)>;

// Sends each command (an HCI command without its H4 indicator) on the serial
// port at path, in raw mode at speed, and waits up to timeoutMs for its event.
CBareRoundTrip RunBareRoundTrip(const std::string& path, std::uint32_t speed,
                                const std::vector<std::vector<std::uint8_t>>& commands, int timeoutMs = 2000,
                                const BareEventSink& sink = {});

// The commands a chip received in the order they came: its vendor commands,
// with standard command i put after the first positions[i] of them.
std::vector<std::vector<std::uint8_t>> CommandsInOrder(const std::vector<std::vector<std::uint8_t>>& vendor,
                                                       const std::vector<std::vector<std::uint8_t>>& standard,
                                                       const std::vector<std::size_t>& positions);

// Seconds the bytes take on a line at speed, 10 bits each.
double WireSeconds(std::uint64_t bytes, std::uint32_t speed);
