#include "procedures/ReadEepromBlock.h"

#include <cstring>

#include "device/CVendorDevice.h"
#include "operator/CProgress.h"

namespace {
constexpr int BULK_READ_LIMIT = 65536; // the largest EEPROM the size selector offers
}

bool ReadEepromBlock(const CProcedureContext& ctx, std::uint8_t* destination, int n, CCommandFailure* failure)
{
    // Addresses beyond 0xFFFF cannot be sent, so a larger read could only wrap.
    if (n < 0 || n > BULK_READ_LIMIT)
        return false;

    ctx.progress.SetRange(0, n);
    ctx.progress.SetPos(0);
    const auto device = ctx.CreateDevice();

    std::uint8_t response[RETURN_PARAMS_CAPACITY];
    int address = 0;
    while (address < n) {
        if (ctx.StopAsked())
            return false;
        const int chunk = address + BULK_READ_CHUNK < n ? BULK_READ_CHUNK : n - address;
        if (!device->ReadEeprom(static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(chunk), response)) {
            if (failure)
                *failure = device->LastFailure();
            return false;
        }
        std::memcpy(destination + address, response + READ_DATA_SKIP, static_cast<std::size_t>(chunk));
        address += chunk;
        ctx.progress.SetPos(address);
    }
    return true;
}
