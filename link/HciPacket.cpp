/*
 * Decides whether an event answers a command, from the opcode bytes first and then from status and
 * echo.
 */
#include "link/HciPacket.h"

#include <algorithm>
#include <cstring>

AnswerKind AnswerTo(const std::uint8_t* event, int size, std::uint16_t opcode, const CAnswerEcho& echo)
{
    // Opcode 0x1001 is looked for as the bytes 01 10.
    const std::uint8_t low = static_cast<std::uint8_t>(opcode & 0xFF);
    const std::uint8_t high = static_cast<std::uint8_t>(opcode >> 8);
    // An event of 257 bytes counts as 256 here, since its last byte was not stored.
    const int kept = std::min(size, RESPONSE_BUFFER_SIZE);
    if (kept > ECHO_OFFSET + 1 && event[ECHO_OFFSET] == low && event[ECHO_OFFSET + 1] == high) {
        const bool succeeded = kept > COMPLETE_STATUS_OFFSET && event[COMPLETE_STATUS_OFFSET] == 0;
        // An echo that runs past the kept bytes cannot be compared, so the opcode then decides
        // alone.
        const bool echoKept = echo.length > 0 && kept >= echo.offset + echo.length;
        if (succeeded && echoKept && std::memcmp(event + echo.offset, echo.bytes, static_cast<std::size_t>(echo.length)) != 0)
            return AnswerKind::None;
        return AnswerKind::Answer;
    }
    if (event[0] == EVENT_COMMAND_STATUS && kept > STATUS_OPCODE_OFFSET + 1 && event[STATUS_OPCODE_OFFSET] == low &&
        event[STATUS_OPCODE_OFFSET + 1] == high)
        return event[STATUS_STATUS_OFFSET] == 0 ? AnswerKind::Pending : AnswerKind::Answer;
    return AnswerKind::None;
}
