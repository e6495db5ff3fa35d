#include "sim/linux/vhci/CVhciChip.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr std::uint8_t HCI_COMMAND_PKT = 0x01;
constexpr std::uint8_t HCI_EVENT_PKT = 0x04;
constexpr std::uint8_t OGF_VENDOR = 0x3F;
// Opcode and parameter length.
constexpr std::size_t COMMAND_HEADER = 3;

// The EEPROM keeps the device address least significant byte first, as a
// verification's match reads it and as Read BD_ADDR on the serial line reports it.
std::vector<std::uint8_t> MostSignificantFirst(std::vector<std::uint8_t> bytes)
{
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

} // namespace

CVhciChip::CVhciChip()
    : m_standard(MostSignificantFirst(m_model.Eeprom(0, CStandardCommands::ADDRESS_SIZE)).data())
{
}

bool CVhciChip::Create(const std::string& vhciPath, std::string* error)
{
    return m_device.Create(vhciPath, error);
}

void CVhciChip::Serve()
{
    std::uint8_t packet[1 + CChipModel::MAX_COMMAND_SIZE + 64];
    std::uint8_t answer[1 + CChipModel::MAX_EVENT_SIZE];
    for (;;) {
        const int n = m_device.ReadPacket(packet, sizeof packet);
        if (n <= 0)
            return;
        // The stack sends nothing but commands to a controller with no connections.
        if (packet[0] != HCI_COMMAND_PKT || static_cast<std::size_t>(n) < 1 + COMMAND_HEADER)
            continue;
        answer[0] = HCI_EVENT_PKT;
        const std::size_t length = Answer(packet + 1, static_cast<std::size_t>(n - 1), answer + 1);
        if (!m_device.WritePacket(answer, static_cast<int>(length + 1)))
            return;
    }
}

std::size_t CVhciChip::Answer(const std::uint8_t* command, std::size_t length, std::uint8_t* event)
{
    if (command[1] >> 2 == OGF_VENDOR) {
        // The chip works on it before it answers, as on the serial line.
        std::this_thread::sleep_for(std::chrono::milliseconds(m_model.WorkMs(command, length)));
        return m_model.Execute(command, length, event).eventLength;
    }
    bool known = true;
    const std::size_t size = m_standard.Execute(command, length, event, &known);
    if (!known)
        std::fprintf(stderr, "talvik-sim-vhci: unknown command 0x%02X%02X, answered with status 0x01\n", command[1],
                     command[0]);
    return size;
}
