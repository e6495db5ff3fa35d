#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The events an H4 line carries, as a plain reading of the whole byte stream
// sees them: an indicator byte, then code, length L and L parameter bytes.
// The fuzz targets hold the link's chunk-by-chunk assembly against it.
struct CH4Event {
    std::size_t start = 0;  // offset of the event's code in the stream
    std::size_t length = 0; // L + 2
};

inline std::vector<CH4Event> SplitH4Events(const std::uint8_t* stream, std::size_t size)
{
    std::vector<CH4Event> events;
    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::size_t start = at + 1;
        const std::size_t length = 2 + stream[start + 1];
        if (start + length > size)
            break;
        events.push_back({start, length});
        at = start + length;
    }
    return events;
}

// Chunk sizes from the front of a fuzz input: a count, then that many sizes (1 to 256).
struct CChunkedInput {
    std::vector<std::size_t> sizes;
    const std::uint8_t* stream = nullptr;
    std::size_t size = 0;

    CChunkedInput(const std::uint8_t* data, std::size_t n)
    {
        std::size_t at = 0;
        const std::size_t count = n > 0 ? data[at++] % 16 : 0;
        for (std::size_t i = 0; i < count && at < n; ++i)
            sizes.push_back(std::size_t{data[at++]} + 1);
        stream = data + at;
        size = n - at;
    }

    // The size of the i-th chunk, at most limit.
    std::size_t ChunkSize(std::size_t i, std::size_t left, std::size_t limit) const
    {
        const std::size_t wanted = sizes.empty() ? left : sizes[i % sizes.size()];
        return wanted < left ? (wanted < limit ? wanted : limit) : (left < limit ? left : limit);
    }
};
