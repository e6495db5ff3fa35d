#include "link/HciPacket.h"

#include <algorithm>
#include <cstring>

AnswerKind AnswerTo(const std::uint8_t* event, int size, std::uint16_t opcode)
{
    const std::uint8_t low = static_cast<std::uint8_t>(opcode & 0xFF);
    const std::uint8_t high = static_cast<std::uint8_t>(opcode >> 8);
    const int kept = std::min(size, RESPONSE_BUFFER_SIZE);
    if (kept > ECHO_OFFSET + 1 && event[ECHO_OFFSET] == low && event[ECHO_OFFSET + 1] == high)
        return AnswerKind::Answer;
    if (event[0] == EVENT_COMMAND_STATUS && kept > STATUS_OPCODE_OFFSET + 1 && event[STATUS_OPCODE_OFFSET] == low &&
        event[STATUS_OPCODE_OFFSET + 1] == high)
        return event[STATUS_STATUS_OFFSET] == 0 ? AnswerKind::Pending : AnswerKind::Answer;
    return AnswerKind::None;
}

const std::uint8_t* OtherEcho(const std::uint8_t* event, int size, const CAnswerEcho& echo)
{
    const int kept = std::min(size, RESPONSE_BUFFER_SIZE);
    const bool succeeded = kept > COMPLETE_STATUS_OFFSET && event[COMPLETE_STATUS_OFFSET] == 0;
    if (echo.length <= 0 || !succeeded || kept < echo.offset + echo.length)
        return nullptr;
    const std::uint8_t* echoed = event + echo.offset;
    return std::memcmp(echoed, echo.bytes, static_cast<std::size_t>(echo.length)) != 0 ? echoed : nullptr;
}

int BeginCommand(std::uint8_t* command, std::uint16_t opcode, int p)
{
    command[0] = static_cast<std::uint8_t>(opcode & 0xFF);
    command[1] = static_cast<std::uint8_t>(opcode >> 8);
    command[2] = static_cast<std::uint8_t>(p);
    return COMMAND_HEADER_SIZE + p;
}

bool CompletedWell(const std::uint8_t* event, std::uint16_t opcode, int* returnCount)
{
    const int paramLength = event[EVENT_LENGTH_OFFSET];
    if (paramLength < COMPLETE_HEADER_SIZE || paramLength + 2 > RESPONSE_BUFFER_SIZE)
        return false;
    if (event[ECHO_OFFSET] != (opcode & 0xFF) || event[ECHO_OFFSET + 1] != (opcode >> 8) ||
        event[COMPLETE_STATUS_OFFSET] != 0)
        return false;
    *returnCount = paramLength - COMPLETE_HEADER_SIZE;
    return true;
}
