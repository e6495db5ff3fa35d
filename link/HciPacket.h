#pragma once

#include <cstdint>

// HCI packets as the links carry them: the transport's packet types, the
// buffers' sizes, the layout of a command and of the events that answer it,
// and the one rule for which event answers which command.

// H4 packet indicators, also the packet type ahead of a packet on a driver's socket.
constexpr std::uint8_t H4_COMMAND = 0x01;
constexpr std::uint8_t H4_EVENT = 0x04;

// One HCI event without transport prefix: code, parameter length, at most 255 parameter bytes.
constexpr int RESPONSE_BUFFER_SIZE = 256;
// The largest command an 8-bit length allows (261), framed.
constexpr int COMMAND_BUFFER_SIZE = 300;
// The largest HCI event: its code, its length byte and 255 parameter bytes.
constexpr int MAX_EVENT_SIZE = 2 + 255;

// A command: opcode (low byte first), parameter length, parameters.
constexpr int COMMAND_HEADER_SIZE = 3;

// The events that answer a command, and where they name it.
constexpr std::uint8_t EVENT_COMMAND_COMPLETE = 0x0E;
constexpr int EVENT_LENGTH_OFFSET = 1;  // parameter length L: the event is L + 2 bytes
constexpr std::uint8_t EVENT_COMMAND_STATUS = 0x0F;
constexpr int ECHO_OFFSET = 3;          // a Command Complete's opcode echo (low byte first)
constexpr int COMPLETE_STATUS_OFFSET = 5;
constexpr int COMPLETE_RETURN_OFFSET = 6; // a Command Complete's return parameters
// A Command Complete's parameters ahead of its return parameters: packets, opcode echo, status.
constexpr int COMPLETE_HEADER_SIZE = 4;
constexpr int STATUS_STATUS_OFFSET = 2;  // a Command Status: status, packets, opcode
constexpr int STATUS_OPCODE_OFFSET = 4;

// HCI Read Local Version Information: every controller answers it, and no
// procedure sends it, so its answer tells that everything before it is over.
constexpr std::uint16_t OP_READ_LOCAL_VERSION = 0x1001;
// How long the link waits for that answer before it carries on without it.
constexpr std::uint32_t SYNC_TIMEOUT_MS = 300;

// What a successful answer to a command echoes beyond its opcode: `length`
// bytes at `offset` of the event (a read's address and length). None when
// length is 0. The echo is not compared with what was asked for: a chip may
// echo it in another order or not at all. Only an echo that names what an
// earlier command asked for, and not this one, marks a late answer
// (CCommandExchange).
struct CAnswerEcho {
    int offset = 0;
    int length = 0;
    const std::uint8_t* bytes = nullptr;
};

// What an event is to the command with this opcode.
enum class AnswerKind {
    None,    // not its answer: an earlier command's, another program's, or no command's
    Pending, // a Command Status that took the command without error: its answer is still to come
    Answer,  // its answer, successful or not
};

// The one rule for "is this the answer to that command", for every link:
// - an event of any code whose bytes 3 and 4 echo the opcode;
// - otherwise a Command Status for the opcode: with a failed status it answers
//   the command (refused, no Command Complete follows); with status 0 it is Pending.
// size is the event's whole size, which may exceed what the buffer holds.
AnswerKind AnswerTo(const std::uint8_t* event, int size, std::uint16_t opcode);

// The echo bytes of a successful answer where they differ from what echo
// holds; null when the answer is no success, too short to hold them, or
// echoes exactly that.
const std::uint8_t* OtherEcho(const std::uint8_t* event, int size, const CAnswerEcho& echo);

// Writes the header of a command for opcode with p parameter bytes, which
// follow it; answers the command's length.
int BeginCommand(std::uint8_t* command, std::uint16_t opcode, int p);

// The opcode of a command.
constexpr std::uint16_t CommandOpcode(const std::uint8_t* command)
{
    return static_cast<std::uint16_t>(command[0] | (command[1] << 8));
}

// Whether the event reports the command with opcode done without error: its
// bytes 3 and 4 echo the opcode and its status is 0 (the event code is not
// looked at). Then *returnCount is the number of return parameters behind
// the status. False for an event too short to carry a status, or longer than
// the response buffer holds.
bool CompletedWell(const std::uint8_t* event, std::uint16_t opcode, int* returnCount);
