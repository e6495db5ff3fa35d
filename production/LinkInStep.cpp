#include "production/LinkInStep.h"

#include "device/CVendorDevice.h"

namespace {

// HCI Read Local Version Information: every controller answers it, and no
// procedure sends it, so its answer cannot be mistaken for another's.
constexpr std::uint8_t READ_LOCAL_VERSION[] = {0x01, 0x10, 0x00};
// A chip that does not answer it costs no more than this.
constexpr std::uint32_t IN_STEP_TIMEOUT_MS = 300;

} // namespace

void BringLinkInStep(CVendorDevice& device)
{
    // The link passes over every event that echoes another opcode, so once the
    // answer to this one is in, whatever an earlier command still had on the
    // line is gone; its status does not matter.
    std::uint8_t response[RESPONSE_BUFFER_SIZE];
    int length = 0;
    device.Exchange(READ_LOCAL_VERSION, sizeof READ_LOCAL_VERSION, response, &length, IN_STEP_TIMEOUT_MS);
}
