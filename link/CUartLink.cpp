/*
 * Adds and strips the one-byte H4 indicator around the base link's packets. The base calls these
 * hooks under the exchange's lock, which guards the assembly state kept between chunks.
 */
#include "link/CUartLink.h"

#include <cstring>

#include "link/EventAssembly.h"

CUartLink::CUartLink(const std::string& portName, std::uint32_t speed, COperator& op, CPacketTrace* trace)
    : CHciLink(portName, speed, op, trace, CreateSerialPortFor(portName))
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
    // Send refuses lengths from COMMAND_BUFFER_SIZE up, so the shifted copy still fits.
    std::memcpy(out + 1, command, static_cast<std::size_t>(length));
    return static_cast<std::int16_t>(length + 1);
}

bool CUartLink::AssembleEvent(const std::uint8_t* chunk, int length, std::uint8_t* response, int* responseLength,
                              int* used)
{
    int dropped = 0;
    if (!m_indicatorDropped && length > 0) {
        // The indicator is not tested: only events come from the chip.
        m_indicatorDropped = true;
        dropped = 1;
    }
    int taken = 0;
    // A chunk of indicator plus a 6-byte event gives dropped 1, taken 6, *used 7.
    const bool complete = TakeEventBytes(chunk + dropped, length - dropped, response, m_assembled, &taken);
    *used = dropped + taken;
    if (!complete)
        return false;
    *responseLength = m_assembled;
    // Must follow the copy of m_assembled, which this zeroes; the next byte is then taken as an
    // indicator.
    StartEvent();
    return true;
}

void CUartLink::StartEvent()
{
    m_indicatorDropped = false;
    m_assembled = 0;
}
