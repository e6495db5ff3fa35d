// Feeds any byte stream, cut into chunks of any sizes, to the serial link's
// event assembly and holds what it completes against a plain reading of the
// stream: the same events, in order, whatever the chunks, and never a byte
// stored past the response buffer.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "device/VendorCommands.h"
#include "link/CUartLink.h"
#include "operator/CSilentOperator.h"
#include "tests/fuzz/H4EventStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSilentOperator op;
    static CUartLink link("/dev/null", 115200, op);
    const CChunkedInput input(data, size);
    const auto expected = SplitH4Events(input.stream, input.size);

    // Exactly the buffer the device connection has, so a write past it is caught.
    auto response = std::make_unique<std::uint8_t[]>(RESPONSE_BUFFER_SIZE);
    link.StartEvent();
    std::size_t completed = 0;
    std::size_t offset = 0;
    for (std::size_t i = 0; offset < input.size; ++i) {
        const std::size_t chunkSize = input.ChunkSize(i, input.size - offset, 256);
        const std::uint8_t* chunk = input.stream + offset;
        int length = static_cast<int>(chunkSize);
        offset += chunkSize;
        while (length > 0) {
            int used = 0;
            int eventLength = 0;
            const bool complete = link.AssembleEvent(chunk, length, response.get(), &eventLength, &used);
            if (used < 1 || used > length)
                std::abort();
            chunk += used;
            length -= used;
            if (!complete)
                continue;
            if (completed >= expected.size())
                std::abort();
            const CH4Event& event = expected[completed++];
            if (static_cast<std::size_t>(eventLength) != event.length)
                std::abort();
            const std::size_t kept = event.length < RESPONSE_BUFFER_SIZE ? event.length : RESPONSE_BUFFER_SIZE;
            if (std::memcmp(response.get(), input.stream + event.start, kept) != 0)
                std::abort();
        }
    }
    if (completed != expected.size())
        std::abort();
    return 0;
}
