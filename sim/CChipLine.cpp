#include "sim/CChipLine.h"

#include <algorithm>
#include <utility>

#include "sim/CFaultTable.h"

namespace {

// Each byte on the line is a start bit, eight data bits and a stop bit.
constexpr long long BITS_PER_BYTE = 10;
// Hardware Failure: the answer to a write whose image could not be saved.
constexpr std::uint8_t STATUS_NOT_KEPT = 0x03;

} // namespace

CChipLine::CChipLine(CChipModel& model, CFaultTable& faults, bool pace, std::function<bool()> eepromChanged)
    : m_model(model), m_faults(faults), m_pace(pace), m_eepromChanged(std::move(eepromChanged))
{
    m_wire.reserve(2 * CChipModel::MAX_EVENT_SIZE);
}

void CChipLine::Receive(const std::uint8_t* bytes, std::size_t n, SimClock::time_point arrival, CChipWire& wire)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (m_parser.Idle())
            m_firstByte = arrival;
        if (m_parser.Push(bytes[i]) && !Answer(m_firstByte, wire)) {
            // Stopped or hung up in the middle: what else came belongs to the old line.
            m_parser.Reset();
            return;
        }
    }
}

void CChipLine::Reset()
{
    m_parser.Reset();
}

std::vector<std::vector<std::uint8_t>> CChipLine::Commands() const
{
    std::lock_guard lock(m_logMutex);
    return m_commands;
}

std::vector<unsigned> CChipLine::CommandSpeeds() const
{
    std::lock_guard lock(m_logMutex);
    return m_commandSpeeds;
}

std::size_t CChipLine::CommandCount() const
{
    std::lock_guard lock(m_logMutex);
    return m_commands.size();
}

std::vector<std::vector<std::uint8_t>> CChipLine::StandardCommands() const
{
    std::lock_guard lock(m_logMutex);
    return m_standardCommands;
}

std::vector<std::size_t> CChipLine::StandardCommandPositions() const
{
    std::lock_guard lock(m_logMutex);
    return m_standardPositions;
}

void CChipLine::ClearCommands()
{
    std::lock_guard lock(m_logMutex);
    m_commands.clear();
    m_commandSpeeds.clear();
    m_standardCommands.clear();
    m_standardPositions.clear();
}

// False when the answer was cut short by a stop or a hang-up.
bool CChipLine::Answer(SimClock::time_point arrival, CChipWire& wire)
{
    const std::uint8_t* command = m_parser.Command();
    const std::size_t length = m_parser.Length();
    std::size_t index = 0;
    const unsigned speed = wire.Speed();
    const std::uint16_t opcode = length >= 2 ? CChipModel::OpcodeOf(command) : 0;
    const bool vendor = length < 2 || CChipModel::IsVendorCommand(opcode);
    {
        std::lock_guard lock(m_logMutex);
        index = m_commands.size();
        if (vendor) {
            m_commands.emplace_back(command, command + length);
            m_commandSpeeds.push_back(speed);
        } else {
            m_standardCommands.emplace_back(command, command + length);
            m_standardPositions.push_back(index);
        }
    }
    // The faults play on the vendor commands; the controller's own answer as a real one does.
    if (vendor)
        m_faults.Match(index, opcode, m_plan);
    else
        m_plan.Reset();
    if (m_plan.HangUp()) {
        wire.HangUp();
        return false;
    }

    const int workMs = m_model.WorkMs(command, length);
    if (workMs > 0 && !wire.WaitUntil(SimClock::now() + std::chrono::milliseconds(workMs)))
        return false;

    std::size_t eventLength = 0;
    if (m_plan.FailsWithStatus()) {
        eventLength = CChipModel::StatusEvent(opcode, m_plan.StatusValue(), m_event.data());
    } else {
        const CChipModel::Result result = m_model.Execute(command, length, m_event.data());
        eventLength = result.eventLength;
        // A write that could not be kept is a write that failed, as a real EEPROM's would.
        if (result.eepromChanged && m_eepromChanged && !m_eepromChanged())
            eventLength = CChipModel::StatusEvent(opcode, STATUS_NOT_KEPT, m_event.data());
    }
    if (m_plan.NoAnswer())
        return true;
    if (m_plan.Any())
        eventLength = m_plan.ShapeEvent(command, m_event.data(), eventLength);
    m_plan.BuildWire(m_event.data(), eventLength, m_wire);
    // A repeat of the last answer goes out just ahead of this one: in the same
    // write, or on its own m_repeatGapMs before it.
    std::vector<std::uint8_t> repeat;
    if (m_plan.Twice())
        repeat = m_wire;
    std::swap(repeat, m_repeat);
    const int repeatGapMs = std::exchange(m_repeatGapMs, m_plan.TwiceGapMs());
    if (repeatGapMs == 0) {
        m_wire.insert(m_wire.begin(), repeat.begin(), repeat.end());
        repeat.clear();
    }

    SimClock::time_point deadline = WireDeadline(arrival, 1 + length, wire);
    if (m_plan.LateMs() > 0)
        deadline = std::max(deadline, arrival + std::chrono::milliseconds(m_plan.LateMs()));
    if (deadline > arrival && !wire.WaitUntil(deadline))
        return false;
    if (!repeat.empty() && (!wire.Write(repeat.data(), repeat.size()) ||
                            !wire.WaitUntil(SimClock::now() + std::chrono::milliseconds(repeatGapMs))))
        return false;
    return Send(wire);
}

// When the last byte of the answer would leave a real line: the command's
// bytes came in and the answer's go out at the speed the tool set.
SimClock::time_point CChipLine::WireDeadline(SimClock::time_point arrival, std::size_t commandBytes,
                                             CChipWire& wire) const
{
    if (!m_pace)
        return arrival;
    const unsigned baud = wire.Speed();
    if (baud == 0)
        return arrival;
    const long long bits = static_cast<long long>(commandBytes + m_wire.size()) * BITS_PER_BYTE;
    return arrival + std::chrono::nanoseconds(bits * 1000000000LL / baud);
}

bool CChipLine::Send(CChipWire& wire)
{
    if (!m_plan.Split())
        return wire.Write(m_wire.data(), m_wire.size());
    std::size_t sent = 0;
    std::size_t chunk = 0;
    const std::vector<int>& chunks = m_plan.Chunks();
    while (sent < m_wire.size()) {
        if (sent > 0 && m_plan.SplitGapMs() > 0 &&
            !wire.WaitUntil(SimClock::now() + std::chrono::milliseconds(m_plan.SplitGapMs())))
            return false;
        // The listed chunk sizes, then the rest in one piece (no list: byte by byte).
        std::size_t size = m_wire.size() - sent;
        if (chunks.empty())
            size = 1;
        else if (chunk < chunks.size() && chunks[chunk] > 0)
            size = std::min<std::size_t>(size, static_cast<std::size_t>(chunks[chunk]));
        ++chunk;
        if (!wire.Write(m_wire.data() + sent, size))
            return false;
        sent += size;
    }
    return true;
}
