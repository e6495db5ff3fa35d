/*
 * Tallies a soak run while it goes and renders the tallies as text at its end. Operations,
 * commands and reached faults arrive through separate calls, so their totals are independent of
 * each other. A violation is printed to stderr at once and also kept, so it is visible even if the
 * run never gets to its final text. Text() reads the fields as they stand: usage, elapsed time and
 * random state show as zeros unless they were set before.
 */
#include "tests/soak/CSoakReport.h"

#include <algorithm>
#include <cstdio>

namespace {

// Indexed by the numeric value of ProcedureResult, so the order must follow that enum, and the
// length must match byResult and the bound of 5 in Text().
const char* const RESULT_NAMES[] = {"done", "failed", "refused", "mismatch", "declined"};

// Every conversion in format must take a double. Arguments the format does not use are ignored,
// and text beyond 199 characters is cut off.
std::string Format(const char* format, double a, double b = 0, double c = 0)
{
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

} // namespace

void CSoakReport::Count(const CSoakOutcome& outcome, int faultsReached)
{
    ++m_ops;
    // An operation counts once here however many faults reached it: three reached faults still add
    // 1.
    m_faulted += faultsReached > 0 ? 1 : 0;
    CKindCounts& kind = m_kinds[static_cast<std::size_t>(outcome.kind)];
    ++kind.ops;
    ++kind.byResult[static_cast<int>(outcome.result)];
}

void CSoakReport::Violation(long index, const CSoakOutcome& outcome, const std::string& text)
{
    std::string line = "operation " + std::to_string(index) + " (" + outcome.what;
    for (const SimFault& fault : outcome.faults)
        line += "; " + CFaultPicker::Name(fault);
    line += "): " + text;
    std::fprintf(stderr, "VIOLATION %s\n", line.c_str());
    m_violations.push_back(line);
}

void CSoakReport::CommandTimed(std::uint32_t timeoutMs, double shareMs)
{
    ++m_commands;
    // A share equal to the time-out already counts as waited. With a time-out of 1000 ms, a share
    // of 1040 ms records an overrun of 40 ms, and 999 ms goes to the answered side.
    if (shareMs >= timeoutMs) {
        ++m_timeoutsWaited;
        m_longestOverTimeoutMs = std::max(m_longestOverTimeoutMs, shareMs - timeoutMs);
    } else {
        m_longestAnsweredMs = std::max(m_longestAnsweredMs, shareMs);
    }
}

std::string CSoakReport::Text() const
{
    std::string text;
    text += "random state: " + std::to_string(m_randomState) + "\n";
    text += "operations: " + std::to_string(m_ops) + " (" + std::to_string(m_faulted) + " hit by faults)\n";
    for (int k = 0; k < CSoakOperations::KIND_COUNT; ++k) {
        const CKindCounts& counts = m_kinds[static_cast<std::size_t>(k)];
        text += std::string("  ") + CSoakOperations::KindName(k) + ": " + std::to_string(counts.ops);
        for (int r = 0; r < 5; ++r) {
            if (counts.byResult[r] > 0)
                text += std::string(", ") + RESULT_NAMES[r] + " " + std::to_string(counts.byResult[r]);
        }
        text += "\n";
    }
    long faults = 0;
    for (long n : m_faults)
        faults += n;
    text += "faults injected: " + std::to_string(faults) + "\n";
    for (int k = 0; k < CFaultPicker::KIND_COUNT; ++k)
        text += std::string("  ") + CFaultPicker::KindName(k) + ": " + std::to_string(m_faults[static_cast<std::size_t>(k)]) + "\n";
    text += "commands: " + std::to_string(m_commands) + ", time-outs waited: " + std::to_string(m_timeoutsWaited) + "\n";
    text += Format("longest answered command: %.1f ms; longest overrun of a time-out: %.1f ms\n", m_longestAnsweredMs,
                   m_longestOverTimeoutMs);
    text += "threads: " + std::to_string(m_start.threads) + " -> " + std::to_string(m_end.threads) +
            ", descriptors: " + std::to_string(m_start.descriptors) + " -> " + std::to_string(m_end.descriptors) + "\n";
    text += Format("resident memory: %.1f MB -> %.1f MB\n", m_start.residentKb / 1024.0, m_end.residentKb / 1024.0);
    text += Format("elapsed: %.1f s\n", m_elapsedSeconds);
    text += "violations: " + std::to_string(m_violations.size()) + "\n";
    for (const std::string& v : m_violations)
        text += "  " + v + "\n";
    return text;
}
