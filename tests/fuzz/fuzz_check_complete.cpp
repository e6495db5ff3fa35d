// Feeds any event and command bytes to CheckComplete: it accepts exactly a
// successful answer that echoes the command, copies exactly the event's
// return parameters, and copies nothing otherwise.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "device/CVendorDevice.h"

namespace {
constexpr std::uint8_t UNTOUCHED = 0xA5;
constexpr std::size_t COMMAND_BYTES = 3;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < COMMAND_BYTES)
        return 0;
    std::uint8_t command[COMMAND_BYTES];
    std::memcpy(command, data, COMMAND_BYTES);
    // The connection's response buffer: the event, then whatever was left in it.
    auto event = std::make_unique<std::uint8_t[]>(RESPONSE_BUFFER_SIZE);
    std::memset(event.get(), 0, RESPONSE_BUFFER_SIZE);
    const std::size_t eventBytes = size - COMMAND_BYTES < RESPONSE_BUFFER_SIZE ? size - COMMAND_BYTES
                                                                               : RESPONSE_BUFFER_SIZE;
    std::memcpy(event.get(), data + COMMAND_BYTES, eventBytes);
    // Exactly the room a read's caller must give.
    auto returned = std::make_unique<std::uint8_t[]>(RETURN_PARAMS_CAPACITY);
    std::memset(returned.get(), UNTOUCHED, RETURN_PARAMS_CAPACITY);

    const bool ok = CVendorDevice::CheckComplete(event.get(), command, returned.get());

    const int length = event[1];
    const bool answers = length >= 4 && length + 2 <= RESPONSE_BUFFER_SIZE && event[3] == command[0] &&
                         event[4] == command[1] && event[5] == 0;
    if (ok != answers)
        std::abort();
    const std::size_t copied = ok ? static_cast<std::size_t>(length - 4) : 0;
    if (copied > 0 && std::memcmp(returned.get(), event.get() + 6, copied) != 0)
        std::abort();
    for (std::size_t i = copied; i < RETURN_PARAMS_CAPACITY; ++i)
        if (returned[i] != UNTOUCHED)
            std::abort();
    // Without a buffer for the parameters it answers the same.
    if (CVendorDevice::CheckComplete(event.get(), command, nullptr) != ok)
        std::abort();
    return 0;
}
