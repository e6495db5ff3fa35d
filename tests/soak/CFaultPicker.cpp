#include "tests/soak/CFaultPicker.h"

#include <iterator>

#include "device/VendorCommands.h"

namespace {

using Kind = SimFault::Kind;

struct CWeight {
    Kind kind;
    int weight;
};

// Quick faults first; NoAnswer and WrongEcho always cost a time-out.
const CWeight WEIGHTS[] = {
    {Kind::Status, 14},  {Kind::ShortData, 9}, {Kind::EventCode, 9}, {Kind::Split, 16}, {Kind::Late, 12},
    {Kind::Garbage, 8},  {Kind::HangUp, 6},    {Kind::NoAnswer, 1},  {Kind::WrongEcho, 1}, {Kind::Twice, 8},
};

// A late answer normally comes well inside the time-out; now and then past it.
constexpr int LATE_PAST_TIMEOUT_ONE_IN = 12;
constexpr int MAX_SPLIT_GAP_MS = 40;
constexpr int MAX_SPLIT_CHUNKS = 4;
// The H4 indicator, code, length, packets, echo and status: garbage in there is
// something a receiver can notice. Garbage among a read's data bytes cannot be
// told from data by any receiver, since an HCI event carries no check.
constexpr int ANSWER_HEADER_BYTES = 7;

constexpr std::uint8_t COMMAND_COMPLETE = 0x0E;
constexpr std::size_t STRAY_ANSWER_SIZE = 7;
const std::uint16_t STRAY_OPCODES[] = {OP_READ_MEMORY, OP_WRITE_MEMORY, OP_WRITE_EEPROM, OP_READ_EEPROM,
                                       OP_DEFAULTS_STEP1, OP_DEFAULTS_STEP2, OP_DEFAULTS_STEP3, OP_CLEAR_PREPARE};

const char* const KIND_NAMES[] = {"NoAnswer", "Status", "WrongEcho", "EventCode", "ShortData",
                                  "Split",    "Late",   "Garbage",   "HangUp",    "Twice"};

} // namespace

CFaultPicker::CFaultPicker(SoakRandom& random, bool bQuick) : m_random(random), m_bQuick(bQuick) {}

int CFaultPicker::Uniform(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

SimFault CFaultPicker::Pick(int commandIndex, int readBytes)
{
    int total = 0;
    for (const CWeight& w : WEIGHTS)
        total += w.weight;
    for (;;) {
        int roll = Uniform(0, total - 1);
        Kind kind = WEIGHTS[0].kind;
        for (const CWeight& w : WEIGHTS) {
            if (roll < w.weight) {
                kind = w.kind;
                break;
            }
            roll -= w.weight;
        }
        SimFault fault = Make(kind, commandIndex, readBytes);
        if (!m_bQuick || !CostsTimeout(fault))
            return fault;
    }
}

SimFault CFaultPicker::Make(Kind kind, int commandIndex, int readBytes)
{
    SimFault fault;
    fault.kind = kind;
    fault.commandIndex = commandIndex;
    fault.times = 1;
    switch (kind) {
    case Kind::Status:
        fault.value = static_cast<std::uint8_t>(Uniform(1, 0xFF));
        break;
    case Kind::ShortData:
        fault.dataBytes = readBytes > 0 ? Uniform(0, readBytes - 1) : 0;
        break;
    case Kind::EventCode:
        fault.value = static_cast<std::uint8_t>(Uniform(0, 0xFF));
        break;
    case Kind::Split:
        // An empty list sends the answer byte by byte.
        for (int n = Uniform(0, MAX_SPLIT_CHUNKS); n > 0; --n)
            fault.chunks.push_back(Uniform(1, 9));
        fault.gapMs = fault.chunks.empty() ? Uniform(0, 2) : Uniform(0, MAX_SPLIT_GAP_MS);
        break;
    case Kind::Late:
        fault.gapMs = Uniform(0, LATE_PAST_TIMEOUT_ONE_IN - 1) == 0
                          ? Uniform(COMMAND_TIMEOUT_MS + 50, COMMAND_TIMEOUT_MS + 600)
                          : Uniform(1, 400);
        break;
    case Kind::Garbage:
        AddGarbage(fault);
        break;
    case Kind::Twice:
        // The repeat in the same write as the next answer, or on its own ahead of it.
        fault.gapMs = Uniform(0, 1) == 0 ? 0 : Uniform(1, MAX_SPLIT_GAP_MS);
        break;
    case Kind::NoAnswer:
    case Kind::WrongEcho:
    case Kind::HangUp:
        break;
    }
    return fault;
}

void CFaultPicker::AddGarbage(SimFault& fault)
{
    if (Uniform(0, 1) == 0) {
        // A stray answer, as a late one to an earlier command would be: the link must pass over it.
        const std::uint16_t opcode = STRAY_OPCODES[Uniform(0, static_cast<int>(std::size(STRAY_OPCODES)) - 1)];
        fault.garbage = {H4_EVENT, COMMAND_COMPLETE, 4, 1, static_cast<std::uint8_t>(opcode), 0xFC, 0};
        fault.garbageOffset = -1;
        return;
    }
    for (int n = Uniform(1, 12); n > 0; --n)
        fault.garbage.push_back(static_cast<std::uint8_t>(Uniform(0, 0xFF)));
    fault.garbageOffset = Uniform(0, 1) == 0 ? -1 : Uniform(1, ANSWER_HEADER_BYTES - 1);
}

bool CFaultPicker::IsStrayAnswer(const SimFault& fault)
{
    return fault.kind == Kind::Garbage && fault.garbage.size() == STRAY_ANSWER_SIZE && fault.garbage[0] == H4_EVENT &&
           fault.garbage[1] == COMMAND_COMPLETE;
}

bool CFaultPicker::CostsTimeout(const SimFault& fault)
{
    switch (fault.kind) {
    case Kind::NoAnswer:
    case Kind::WrongEcho:
        return true;
    case Kind::Late:
        return fault.gapMs >= static_cast<int>(COMMAND_TIMEOUT_MS);
    case Kind::Garbage:
        // Line noise usually makes the link wait for an event that never completes.
        return !IsStrayAnswer(fault);
    default:
        return false;
    }
}

const char* CFaultPicker::KindName(int index)
{
    return index >= 0 && index < KIND_COUNT ? KIND_NAMES[index] : "?";
}

std::string CFaultPicker::Name(const SimFault& fault)
{
    std::string name = KindName(KindIndex(fault.kind));
    name += " at command " + std::to_string(fault.commandIndex);
    if (fault.kind == Kind::Late || fault.kind == Kind::Split)
        name += " (" + std::to_string(fault.gapMs) + " ms)";
    if (fault.kind == Kind::Garbage)
        name += IsStrayAnswer(fault)       ? " (a stray answer before)"
                : fault.garbageOffset < 0 ? " (before)"
                                          : " (inside at " + std::to_string(fault.garbageOffset) + ")";
    return name;
}
