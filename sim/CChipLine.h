#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "sim/CChipModel.h"
#include "sim/CFaultPlan.h"
#include "sim/CH4CommandParser.h"
#include "sim/PreciseWait.h"

class CFaultTable;

// The tool's end of the line as the chip sees it: where the answers go.
class CChipWire {
public:
    virtual ~CChipWire() = default;

    // Sends bytes to the tool; false when a stop came or the line is gone.
    virtual bool Write(const std::uint8_t* data, std::size_t n) = 0;
    // True at deadline; false as soon as a stop or a hang-up is asked for.
    virtual bool WaitUntil(SimClock::time_point deadline) = 0;
    // The speed the tool set on the line; 0 when it cannot be told.
    virtual unsigned Speed() = 0;
    // Pulls the line: the tool sees a hang-up and finds a fresh line after it.
    virtual void HangUp() = 0;
};

// The chip on an H4 line, whatever carries the bytes: picks the commands out
// of the tool's bytes, plays the faults that hit them and sends the answers at
// the line's pace. Receive runs on one serving thread; the log is thread-safe.
class CChipLine {
public:
    CChipLine(CChipModel& model, CFaultTable& faults, bool pace, std::function<bool()> eepromChanged);

    // The tool's bytes, come in at arrival.
    void Receive(const std::uint8_t* bytes, std::size_t n, SimClock::time_point arrival, CChipWire& wire);
    // A fresh line: a command begun on the old one is forgotten.
    void Reset();

    // Every command received, without its H4 indicator, in order.
    std::vector<std::vector<std::uint8_t>> Commands() const;
    // For each of those commands, the line's speed as it came in (0 when unreadable).
    std::vector<unsigned> CommandSpeeds() const;
    std::size_t CommandCount() const;
    // The standard commands received (Read Local Version Information), which no fault hits.
    std::vector<std::vector<std::uint8_t>> StandardCommands() const;
    // For each of those, how many vendor commands had come before it.
    std::vector<std::size_t> StandardCommandPositions() const;
    void ClearCommands();

private:
    bool Answer(SimClock::time_point arrival, CChipWire& wire);
    SimClock::time_point WireDeadline(SimClock::time_point arrival, std::size_t commandBytes, CChipWire& wire) const;
    bool Send(CChipWire& wire);

    CChipModel& m_model;
    CFaultTable& m_faults;
    const bool m_pace;
    const std::function<bool()> m_eepromChanged;

    mutable std::mutex m_logMutex;
    std::vector<std::vector<std::uint8_t>> m_commands;
    std::vector<unsigned> m_commandSpeeds;
    std::vector<std::vector<std::uint8_t>> m_standardCommands;
    std::vector<std::size_t> m_standardPositions;

    // The serving thread's working state, made once.
    CH4CommandParser m_parser;
    SimClock::time_point m_firstByte{};
    CFaultPlan m_plan;
    std::array<std::uint8_t, CChipModel::MAX_EVENT_SIZE> m_event{};
    std::vector<std::uint8_t> m_wire;
    // An answer to send again ahead of the next one (a Twice fault), and how
    // long before it (0: in the same write).
    std::vector<std::uint8_t> m_repeat;
    int m_repeatGapMs = 0;
};
