#include "link/CUartLink.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t H4_COMMAND = 0x01;
// Event code and parameter length come ahead of the parameters.
constexpr int EVENT_HEADER_SIZE = 2;

} // namespace

CUartLink::CUartLink(const std::string& portName, std::uint32_t speed, COperator& op, CPacketTrace* trace)
    : CHciLink(portName, speed, op, trace, CreateSerialPort())
{
}

CUartLink::~CUartLink()
{
    // The threads call this object's hooks: they must end before it goes.
    Close();
}

std::int16_t CUartLink::FrameCommand(std::uint8_t* out, const std::uint8_t* command, int length)
{
    out[0] = H4_COMMAND;
    std::memcpy(out + 1, command, static_cast<std::size_t>(length));
    return static_cast<std::int16_t>(length + 1);
}

bool CUartLink::AssembleEvent(const std::uint8_t* chunk, int length, std::uint8_t* response, int* responseLength,
                              int* used)
{
    int taken = 0;
    if (!m_indicatorDropped && length > 0) {
        // The indicator is not tested: only events come from the chip.
        m_indicatorDropped = true;
        taken = 1;
    }
    while (taken < length) {
        // Take no byte past the end of this event: what follows begins the next one.
        const int eventSize = m_assembled < EVENT_HEADER_SIZE ? EVENT_HEADER_SIZE : EVENT_HEADER_SIZE + response[1];
        const int take = std::min(length - taken, eventSize - m_assembled);
        const int kept = std::clamp(RESPONSE_BUFFER_SIZE - m_assembled, 0, take);
        if (kept > 0)
            std::memcpy(response + m_assembled, chunk + taken, static_cast<std::size_t>(kept));
        m_assembled += take;
        taken += take;
        if (m_assembled >= EVENT_HEADER_SIZE && m_assembled == EVENT_HEADER_SIZE + response[1]) {
            *responseLength = m_assembled;
            *used = taken;
            StartEvent();
            return true;
        }
    }
    *used = taken;
    return false;
}

void CUartLink::StartEvent()
{
    m_indicatorDropped = false;
    m_assembled = 0;
}
