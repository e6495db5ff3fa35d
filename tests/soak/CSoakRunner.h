#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/soak/CCommandClock.h"
#include "tests/soak/CSoakOperations.h"
#include "tests/soak/CSoakReport.h"

struct CSoakSettings {
    long ops = 500;
    std::uint64_t randomState = 1;
    std::string reportPath;
    bool bQuick = false; // leave out the faults that cost a time-out
};

// Runs the soak: random operations through the core procedures against a
// simulated chip on a pseudo-terminal that plays random faults, each operation
// checked for its time, its truth and its reach, and the process checked for
// leaks at the end.
class CSoakRunner {
public:
    explicit CSoakRunner(CSoakSettings settings);
    virtual ~CSoakRunner() = default;

    // 0 when no violation was found.
    virtual int Run();

private:
    // Holds every command's share of the operation's time against its time-out.
    void CheckTimes(long index, const std::vector<CCommandClock::Sent>& sent, SoakClock::time_point start,
                    SoakClock::time_point end, const CSoakOutcome& outcome);
    void CheckUsage(long index, const CProcessUsage& expected, const CSoakOutcome& outcome);
    // A success that really happened: no write that the chip refused or never
    // answered in time may end in a done operation.
    void CheckWritesConfirmed(long index, const CSimChip& chip, const CSoakOutcome& outcome);
    bool WriteReport(const std::string& text) const;

    CSoakSettings m_settings;
    CSoakReport m_report;
};
