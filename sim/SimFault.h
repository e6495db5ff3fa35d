#pragma once

#include <cstdint>
#include <vector>

// A fault the simulated chip plays instead of (or around) a good answer.
struct SimFault {
    enum class Kind {
        NoAnswer,   // the command is taken but never answered
        Status,     // Command Complete with status `value` (non-zero)
        WrongEcho,  // Command Complete echoing another opcode
        EventCode,  // the good answer with event code `value` instead of 0x0E
        ShortData,  // a read answered with only `dataBytes` data bytes (L = dataBytes + 7)
        Split,      // the good answer sent in chunks of `chunks` bytes (H4 indicator included), `gapMs` apart
        Late,       // the good answer sent `gapMs` after the command
        Garbage,    // `garbage` bytes sent before the answer, or inside it after `garbageOffset` bytes
        HangUp,     // the master side is closed when this command arrives
        Twice,      // the answer sent again just before the next answer: `gapMs` before it (0: in the same write)
        RangeEcho,  // a read's answer echoing its range otherwise: `value` 0 as 00 00 00, 1 the address low byte first
    };

    Kind kind = Kind::NoAnswer;
    // Which commands it hits: the command with this 0-based index among all the
    // vendor commands the chip has received since start (or since ClearCommands;
    // the standard commands it answers count not), or, when -1,
    // every command with this opcode (-1: any opcode). `times` limits how many
    // commands it hits (-1: no limit).
    int commandIndex = -1;
    int opcode = -1;
    int times = 1;

    std::uint8_t value = 0x01;
    int dataBytes = 0;
    std::vector<int> chunks;
    int gapMs = 0;
    std::vector<std::uint8_t> garbage;
    int garbageOffset = -1; // -1: before the answer
};
