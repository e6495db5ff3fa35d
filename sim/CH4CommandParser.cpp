/*
 * Collects one command byte by byte, from its indicator to the end that its length byte gives.
 */
#include "sim/CH4CommandParser.h"

bool CH4CommandParser::Push(std::uint8_t byte)
{
    if (!m_inPacket) {
        if (byte == H4_COMMAND) {
            m_inPacket = true;
            m_length = 0;
        }
        return false;
    }
    m_command[m_length++] = byte;
    // The length byte is the third one: with P = 4 the command is complete at 7 bytes.
    if (m_length < 3 || m_length < 3 + std::size_t{m_command[2]})
        return false;
    m_inPacket = false;
    return true;
}

void CH4CommandParser::Reset()
{
    m_inPacket = false;
    m_length = 0;
}
