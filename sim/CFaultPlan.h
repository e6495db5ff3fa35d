#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/SimFault.h"

// What the faults that hit one command make of its answer. Kept and reused
// by the serving thread, so a command without faults costs no allocation.
class CFaultPlan {
public:
    void Reset();
    // Adds one fault's part; a later fault of the same kind replaces an earlier one.
    void Add(const SimFault& fault);

    bool Any() const { return m_any; }
    bool NoAnswer() const { return m_noAnswer; }
    bool HangUp() const { return m_hangUp; }
    // True when the command is refused: it is not carried out and answers StatusValue().
    bool FailsWithStatus() const { return m_status; }
    std::uint8_t StatusValue() const { return m_statusValue; }
    int LateMs() const { return m_lateMs; }
    bool Twice() const { return m_twice; }
    // How long the repeat goes ahead of the next answer (0: in the same write).
    int TwiceGapMs() const { return m_twiceGapMs; }

    // Changes a good event (code, L, ...) of length bytes as the faults say; returns its new length.
    std::size_t ShapeEvent(const std::uint8_t* command, std::uint8_t* event, std::size_t length) const;

    // The bytes for the line: the H4 indicator and the event, with any garbage put in.
    void BuildWire(const std::uint8_t* event, std::size_t length, std::vector<std::uint8_t>& wire) const;

    // How many bytes each write sends: {} means one write of everything.
    bool Split() const { return m_split; }
    const std::vector<int>& Chunks() const { return m_chunks; }
    int SplitGapMs() const { return m_splitGapMs; }

private:
    bool m_any = false;
    bool m_noAnswer = false;
    bool m_hangUp = false;
    bool m_status = false;
    std::uint8_t m_statusValue = 0;
    bool m_wrongEcho = false;
    bool m_eventCode = false;
    std::uint8_t m_eventCodeValue = 0;
    int m_shortData = -1;
    bool m_split = false;
    std::vector<int> m_chunks;
    int m_splitGapMs = 0;
    int m_lateMs = 0;
    int m_rangeEcho = -1;
    bool m_twice = false;
    int m_twiceGapMs = 0;
    bool m_garbage = false;
    std::vector<std::uint8_t> m_garbageBytes;
    int m_garbageOffset = -1;
};
