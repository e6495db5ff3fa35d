/*
 * Builds table file text, pool file text and the bytes expected in a programmed unit. The
 * functions share no state and touch no files; the caller stores or compares what they return.
 * Addresses are plain 48-bit numbers, written highest byte first in the pool text but lowest byte
 * first in the image.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>


using Bytes = std::vector<std::uint8_t>;

// The bytes as a table file: 16 a line behind the address column.
inline std::string TableFileText(const Bytes& bytes)
{
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        char address[8];
        std::snprintf(address, sizeof address, "%04X ", static_cast<unsigned>(at));
        text += address;
        // The second bound ends a short last line: 18 bytes give a full line at 0000 and one at
        // 0010 with two pairs.
        for (std::size_t i = at; i < at + 16 && i < bytes.size(); ++i) {
            char pair[4];
            std::snprintf(pair, sizeof pair, " %02X", bytes[i]);
            text += pair;
        }
        text += "\n";
    }
    return text;
}

constexpr std::uint64_t POOL_FIRST = 0x001A7D100000;

inline std::string PoolFileText(std::uint64_t first, std::uint64_t last)
{
    char text[80];
    // Each shift brings one byte down, so POOL_FIRST reads 00:1A:7D:10:00:00. Both lines take 47
    // characters, which fit the buffer.
    std::snprintf(text, sizeof text, "first %02X:%02X:%02X:%02X:%02X:%02X\nlast %02X:%02X:%02X:%02X:%02X:%02X\n",
                  unsigned(first >> 40 & 0xFF), unsigned(first >> 32 & 0xFF), unsigned(first >> 24 & 0xFF),
                  unsigned(first >> 16 & 0xFF), unsigned(first >> 8 & 0xFF), unsigned(first & 0xFF),
                  unsigned(last >> 40 & 0xFF), unsigned(last >> 32 & 0xFF), unsigned(last >> 24 & 0xFF),
                  unsigned(last >> 16 & 0xFF), unsigned(last >> 8 & 0xFF), unsigned(last & 0xFF));
    return text;
}

// What a programmed unit holds: the table, then its address (least significant
// byte first) and its name over it.
inline Bytes ProgrammedImage(Bytes table, std::uint64_t address, const std::string& name)
{
    // Address 0x001A7D100005 is stored as 05 00 10 7D 1A 00.
    for (int i = 0; i < 6; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(address >> (8 * i));
    // The name takes 0x0B to 0x1A: longer names are cut at 16 characters, shorter ones filled up
    // with zeros. The table needs at least 27 bytes, as the index is not checked.
    for (std::size_t i = 0; i < 16; ++i)
        table[0x0B + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0;
    return table;
}
