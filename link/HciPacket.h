#pragma once

#include <cstdint>

// HCI packets as the links carry them: the transport's packet types, the
// buffers' sizes and where an event keeps what it answers.

// H4 packet indicators, also the packet type ahead of a packet on a driver's socket.
constexpr std::uint8_t H4_COMMAND = 0x01;
constexpr std::uint8_t H4_EVENT = 0x04;

// One HCI event without transport prefix: code, parameter length, at most 255 parameter bytes.
constexpr int RESPONSE_BUFFER_SIZE = 256;
// The largest command an 8-bit length allows (261), framed.
constexpr int COMMAND_BUFFER_SIZE = 300;
// The largest HCI event: its code, its length byte and 255 parameter bytes.
constexpr int MAX_EVENT_SIZE = 2 + 255;

// The events that answer a command, and where they name it.
constexpr std::uint8_t EVENT_COMMAND_COMPLETE = 0x0E;
constexpr std::uint8_t EVENT_COMMAND_STATUS = 0x0F;
constexpr int ECHO_OFFSET = 3;          // a Command Complete's opcode echo (low byte first)
constexpr int COMPLETE_STATUS_OFFSET = 5;
constexpr int STATUS_STATUS_OFFSET = 2;  // a Command Status: status, packets, opcode
constexpr int STATUS_OPCODE_OFFSET = 4;

// HCI Read Local Version Information: every controller answers it, and no
// procedure sends it, so its answer tells that everything before it is over.
constexpr std::uint16_t OP_READ_LOCAL_VERSION = 0x1001;
// How long the link waits for that answer before it carries on without it.
constexpr std::uint32_t SYNC_TIMEOUT_MS = 300;

// What an answer to a command must echo beyond its opcode: `length` bytes at
// `offset` of the event (a read's address and length). None when length is 0.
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
// - an event of any code whose bytes 3 and 4 echo the opcode, and, for a
//   successful one, the echo the command asks for; a successful answer that
//   echoes another range answers an earlier command of the same opcode;
// - otherwise a Command Status for the opcode: with a failed status it answers
//   the command (refused, no Command Complete follows); with status 0 it is Pending.
// size is the event's whole size, which may exceed what the buffer holds.
AnswerKind AnswerTo(const std::uint8_t* event, int size, std::uint16_t opcode, const CAnswerEcho& echo = {});
