/*
 * Keeps a mutex-guarded list of sent commands with their steady-clock send times, which Take hands
 * over and empties in one step.
 */
#include "tests/soak/CCommandClock.h"

#include "device/VendorCommands.h"
#include "procedures/RestoreDefaults.h"

void CCommandClock::Record(bool received, const std::uint8_t* packet, std::size_t length)
{
    if (received || length < 3 || packet[0] != H4_COMMAND)
        return;
    // The opcode is little-endian: bytes 34 FC after the indicator give 0xFC34.
    const auto opcode = static_cast<std::uint16_t>(packet[1] | (packet[2] << 8));
    std::lock_guard lock(m_mutex);
    m_sent.push_back({SoakClock::now(), opcode});
}

std::vector<CCommandClock::Sent> CCommandClock::Take()
{
    std::lock_guard lock(m_mutex);
    std::vector<Sent> taken;
    taken.swap(m_sent);
    return taken;
}

std::uint32_t TimeoutOf(std::uint16_t opcode)
{
    return opcode == OP_DEFAULTS_STEP2 || opcode == OP_DEFAULTS_STEP3 ? DEFAULTS_STEP_TIMEOUT_MS : COMMAND_TIMEOUT_MS;
}
