/*
 * Keeps the counters, extremes and violation texts of a soak run in one object that is filled
 * during the run and read at its end. The per-kind and per-fault arrays are sized by the enums of
 * the operations and the fault picker, so a new kind gets its slot without a change here.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/soak/CFaultPicker.h"
#include "tests/soak/CSoakOperations.h"
#include "tests/soak/ProcessUsage.h"

// The figures of one soak run and the violations it found.
class CSoakReport {
public:
    void Count(const CSoakOutcome& outcome, int faultsReached);
    void FaultReached(SimFault::Kind kind) { ++m_faults[CFaultPicker::KindIndex(kind)]; }
    void Violation(long index, const CSoakOutcome& outcome, const std::string& text);
    void CommandTimed(std::uint32_t timeoutMs, double shareMs);
    void SetUsage(const CProcessUsage& start, const CProcessUsage& end) { m_start = start; m_end = end; }
    void SetElapsed(double seconds) { m_elapsedSeconds = seconds; }
    void SetRandomState(std::uint64_t state) { m_randomState = state; }

    long Violations() const { return static_cast<long>(m_violations.size()); }
    std::string Text() const;

private:
    struct CKindCounts {
        long ops = 0;
        // One slot for each ProcedureResult value, indexed by its number; a sixth result would
        // need a larger array.
        long byResult[5] = {};
    };

    std::array<CKindCounts, CSoakOperations::KIND_COUNT> m_kinds {};
    std::array<long, CFaultPicker::KIND_COUNT> m_faults {};
    long m_ops = 0;
    long m_faulted = 0;
    long m_commands = 0;
    long m_timeoutsWaited = 0;
    double m_longestAnsweredMs = 0;
    double m_longestOverTimeoutMs = 0;
    std::vector<std::string> m_violations;
    // Set together by SetUsage(); the text shows them as "start -> end".
    CProcessUsage m_start;
    CProcessUsage m_end;
    double m_elapsedSeconds = 0;
    std::uint64_t m_randomState = 0;
};
