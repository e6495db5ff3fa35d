/*
 * Gathers the faults for one command into flags and values, then applies them to the finished
 * answer. Reset comes first, then one Add per fault; ShapeEvent edits the event in place, and the
 * length it returns must go to BuildWire, which frames the bytes.
 */
#include "sim/CFaultPlan.h"

#include <algorithm>

#include "sim/CChipModel.h"

namespace {

constexpr std::uint8_t H4_EVENT = 0x04;
// A read's answer: code, L, packets, opcode low, opcode high, status, address high, address low, n.
constexpr std::size_t READ_ANSWER_HEADER = 9;

bool IsRead(const std::uint8_t* command)
{
    const std::uint16_t opcode = CChipModel::OpcodeOf(command);
    return opcode == CChipModel::OP_READ_EEPROM || opcode == CChipModel::OP_READ_MEMORY;
}

} // namespace

void CFaultPlan::Reset()
{
    // Each Add sets m_any, so without it the plan still holds its defaults.
    if (!m_any)
        return;
    *this = CFaultPlan{};
}

void CFaultPlan::Add(const SimFault& fault)
{
    m_any = true;
    switch (fault.kind) {
    case SimFault::Kind::NoAnswer:
        m_noAnswer = true;
        break;
    case SimFault::Kind::Status:
        m_status = true;
        m_statusValue = fault.value;
        break;
    case SimFault::Kind::WrongEcho:
        m_wrongEcho = true;
        break;
    case SimFault::Kind::EventCode:
        m_eventCode = true;
        m_eventCodeValue = fault.value;
        break;
    case SimFault::Kind::ShortData:
        // -1 stands for no shortening, so a negative count is raised to 0, which keeps the header
        // and drops all data.
        m_shortData = fault.dataBytes < 0 ? 0 : fault.dataBytes;
        break;
    case SimFault::Kind::Split:
        m_split = true;
        m_chunks = fault.chunks;
        m_splitGapMs = fault.gapMs;
        break;
    case SimFault::Kind::Late:
        m_lateMs = fault.gapMs;
        break;
    case SimFault::Kind::Garbage:
        m_garbage = true;
        m_garbageBytes = fault.garbage;
        m_garbageOffset = fault.garbageOffset;
        break;
    case SimFault::Kind::HangUp:
        m_hangUp = true;
        break;
    case SimFault::Kind::Twice:
        m_twice = true;
        m_twiceGapMs = fault.gapMs;
        break;
    case SimFault::Kind::RangeEcho:
        m_rangeEcho = fault.value;
        break;
    }
}

std::size_t CFaultPlan::ShapeEvent(const std::uint8_t* command, std::uint8_t* event, std::size_t length) const
{
    if (m_wrongEcho)
        event[3] = static_cast<std::uint8_t>(event[3] + 1); // names the neighbouring opcode
    if (m_eventCode)
        event[0] = m_eventCodeValue;
    // The address and length ahead of a read's data (offsets 6 to 8), as some firmware echoes them.
    if (m_rangeEcho >= 0 && IsRead(command) && length >= READ_ANSWER_HEADER) {
        // Zero blanks the echoed range; other values swap the two address bytes and leave n alone.
        if (m_rangeEcho == 0) {
            event[6] = event[7] = event[8] = 0;
        } else {
            const std::uint8_t high = event[6];
            event[6] = event[7];
            event[7] = high;
        }
    }
    // A refused read has no data to cut. For a 16-byte read (25 bytes) cut to 4, keep is 13 and
    // the length byte becomes 11, so the event stays consistent with itself. A count at or above
    // the real data changes nothing.
    if (m_shortData >= 0 && IsRead(command) && event[5] == CChipModel::STATUS_SUCCESS) {
        const std::size_t keep = READ_ANSWER_HEADER + static_cast<std::size_t>(m_shortData);
        if (keep < length) {
            length = keep;
            event[1] = static_cast<std::uint8_t>(length - 2);
        }
    }
    return length;
}

void CFaultPlan::BuildWire(const std::uint8_t* event, std::size_t length, std::vector<std::uint8_t>& wire) const
{
    wire.clear();
    wire.push_back(H4_EVENT);
    wire.insert(wire.end(), event, event + length);
    if (!m_garbage)
        return;
    // The offset counts from the H4 indicator: 0 or less puts the garbage ahead of it, 1 between
    // it and the event code, and anything past the end appends.
    const std::size_t at = m_garbageOffset < 0 ? 0 : std::min<std::size_t>(m_garbageOffset, wire.size());
    wire.insert(wire.begin() + static_cast<std::ptrdiff_t>(at), m_garbageBytes.begin(), m_garbageBytes.end());
}
