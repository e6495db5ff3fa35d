/*
 * Cuts a byte stream into HCI events, with the progress between calls kept in the caller's
 * response and assembled.
 */
#include "link/EventAssembly.h"

#include <algorithm>
#include <cstring>

#include "link/HciPacket.h"

namespace {

// Event code and parameter length come ahead of the parameters.
constexpr int EVENT_HEADER_SIZE = 2;

} // namespace

// assembled must be 0 before a new event: left at a finished event's size, a call with more bytes
// returns true and takes none.
bool TakeEventBytes(const std::uint8_t* chunk, int length, std::uint8_t* response, int& assembled, int* taken)
{
    int used = 0;
    while (used < length) {
        // The length is unknown until the header is in: 0E 04 asks for 2 bytes first, then for 6
        // in all.
        const int eventSize = assembled < EVENT_HEADER_SIZE ? EVENT_HEADER_SIZE : EVENT_HEADER_SIZE + response[1];
        const int take = std::min(length - used, eventSize - assembled);
        const int kept = std::clamp(RESPONSE_BUFFER_SIZE - assembled, 0, take);
        if (kept > 0)
            std::memcpy(response + assembled, chunk + used, static_cast<std::size_t>(kept));
        assembled += take;
        used += take;
        if (assembled >= EVENT_HEADER_SIZE && assembled == EVENT_HEADER_SIZE + response[1]) {
            *taken = used;
            return true;
        }
    }
    *taken = used;
    return false;
}
