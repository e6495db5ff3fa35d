/*
 * Drives the soak from start to exit code. It starts one simulated chip, then repeats a cycle:
 * clear what the last operation left, run a random one, and judge it by its own violations, its
 * confirmed writes, its timing and the threads and descriptors it left behind. The chip's command
 * log and the command clock tie each armed fault and each time to a command of that operation.
 * Memory is judged once, after the loop, against a reading taken when the process had warmed up.
 */
#include "tests/soak/CSoakRunner.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "device/VendorCommands.h"
#include "sim/CSimChip.h"
#include "tests/soak/CFaultPicker.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/ProcessCounts.h"

namespace {

// What a command may take beyond its own time-out: the procedure's work around
// it (a check, a copy, the progress) and the scheduler.
constexpr double COMMAND_MARGIN_MS = 250;
// Before the first command: the input checks and the opening of the port.
constexpr double START_MARGIN_MS = 500;
// After the last command: the dump's file, closing the connection (which joins its threads).
constexpr double END_MARGIN_MS = 1000;
// Operations run before the memory in use is taken as the baseline.
constexpr long WARM_UP_OPS = 20;
// Growth up to 16 MB over the warm reading is tolerated, since resident memory also moves without
// a leak.
constexpr std::size_t RESIDENT_MARGIN_KB = 16 * 1024;
constexpr int RESTORE_DELAY_MS = 5;

// A sanitizer holds freed memory back and keeps shadow memory of its own, so
// resident memory says nothing about leaks there (the sanitizer finds those).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool MEMORY_IS_JUDGED = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool MEMORY_IS_JUDGED = false;
#else
constexpr bool MEMORY_IS_JUDGED = true;
#endif
#else
constexpr bool MEMORY_IS_JUDGED = true;
#endif

double Ms(SoakClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

CSoakRunner::CSoakRunner(CSoakSettings settings) : m_settings(std::move(settings)) {}

int CSoakRunner::Run()
{
    // Declared before the chip, so it is destroyed after it: the chip's link lies in this folder.
    const CTempFolder temp;
    const std::string folder = std::filesystem::path(temp.Path("port")).parent_path().string();
    CSimChip::Options options;
    // The link follows the chip to a fresh pseudo-terminal after each hang-up.
    options.linkPath = folder + "/port";
    options.restoreDelayMs = RESTORE_DELAY_MS;
    CSimChip chip(options);
    std::string error;
    if (!chip.Start(&error)) {
        std::fprintf(stderr, "talvik-soak: the simulated chip did not start: %s\n", error.c_str());
        return 2;
    }

    // The fault picker and the operations are given this one generator, so an extra draw in either
    // shifts every later choice of a run with the same state.
    SoakRandom random(m_settings.randomState);
    m_report.SetRandomState(m_settings.randomState);
    CFaultPicker faults(random, m_settings.bQuick);
    CCapturedOperator op;
    CCapturedProgress progress;
    CCommandClock clock;
    const CProcedureContext ctx{op, progress, CLinkSettings{LINK_UART, options.linkPath, 115200}, &clock};
    CSoakOperations operations(chip, random, faults, ctx, op, progress, folder);

    // Taken after the chip has started, so the simulator's own threads and descriptors belong to
    // the baseline and are not mistaken for leaks.
    const CProcessUsage idle = SteadyProcessUsage();
    // Runs shorter than the warm-up keep this idle reading as their memory baseline.
    CProcessUsage warm = idle;
    const auto runStart = SoakClock::now();
    for (long i = 0; i < m_settings.ops; ++i) {
        // Fault indexes count from an operation's first command, so the command log must start
        // empty for each operation.
        chip.ClearFaults();
        chip.ClearCommands();
        op.Clear();
        progress.Clear();
        // The result is dropped on purpose; the call after the operation delivers the times that
        // are judged.
        clock.Take();

        const auto start = SoakClock::now();
        const CSoakOutcome outcome = operations.RunOne();
        const auto end = SoakClock::now();

        int reached = 0;
        for (const SimFault& fault : outcome.faults) {
            // A fault armed for a command that was never sent is not counted. With 3 commands
            // logged, a fault at index 2 was reached and one at index 3 was not.
            if (fault.commandIndex < static_cast<int>(chip.CommandCount())) {
                m_report.FaultReached(fault.kind);
                ++reached;
            }
        }
        m_report.Count(outcome, reached);
        for (const std::string& violation : outcome.violations)
            m_report.Violation(i, outcome, violation);
        CheckWritesConfirmed(i, chip, outcome);
        CheckTimes(i, clock.Take(), start, end, outcome);
        CheckUsage(i, idle, outcome);
        // True once, after the twentieth operation (i is 19).
        if (i + 1 == WARM_UP_OPS)
            warm = ReadProcessUsage();
    }
    m_report.SetElapsed(std::chrono::duration<double>(SoakClock::now() - runStart).count());
    // Memory the allocator is still handing back is given its moment too.
    const CProcessUsage final = SettledValue(ReadProcessUsage, [&](const CProcessUsage& now) {
        // Where memory is not judged this holds at once, so no time is spent waiting for it to
        // shrink.
        return !MEMORY_IS_JUDGED || now.residentKb <= warm.residentKb + RESIDENT_MARGIN_KB;
    });
    // Stopped after the final reading, so that reading includes the chip's threads and descriptors
    // just as the warm one does.
    chip.Stop();

    m_report.SetUsage(warm, final);
    if (MEMORY_IS_JUDGED && final.residentKb > warm.residentKb + RESIDENT_MARGIN_KB) {
        // A stand-alone outcome for a violation that belongs to no single operation. It is not
        // passed to Count(), so the operation figures stay right, and its index is one past the
        // last operation.
        CSoakOutcome whole;
        whole.what = "the whole run";
        m_report.Violation(m_settings.ops, whole,
                           "resident memory grew from " + std::to_string(warm.residentKb) + " kB to " +
                               std::to_string(final.residentKb) + " kB");
    }
    const std::string text = m_report.Text();
    std::fputs(text.c_str(), stdout);
    // A report that cannot be written returns 2 even when there are violations; these are already
    // on stdout by then.
    if (!m_settings.reportPath.empty() && !WriteReport(text)) {
        std::fprintf(stderr, "talvik-soak: cannot write %s\n", m_settings.reportPath.c_str());
        return 2;
    }
    return m_report.Violations() == 0 ? 0 : 1;
}

void CSoakRunner::CheckWritesConfirmed(long index, const CSimChip& chip, const CSoakOutcome& outcome)
{
    // An operation that ended in any other way did not claim success, so an unconfirmed write does
    // not contradict it.
    if (outcome.result != ProcedureResult::Done)
        return;
    const auto commands = chip.Commands();
    for (const SimFault& fault : outcome.faults) {
        // Faults beyond the commands really sent had no effect, and their index would run past the
        // log.
        if (fault.commandIndex < 0 || fault.commandIndex >= static_cast<int>(commands.size()))
            continue;
        const auto& command = commands[static_cast<std::size_t>(fault.commandIndex)];
        // The size test comes first because the two bytes that mark a write are read right after
        // it.
        const bool write = command.size() >= 2 && command[1] == 0xFC && (command[0] == 0x27 || command[0] == 0x0A);
        // A late answer counts as unconfirmed from the moment its gap reaches COMMAND_TIMEOUT_MS;
        // a shorter delay still leaves a valid confirmation.
        const bool unconfirmed = fault.kind == SimFault::Kind::Status || fault.kind == SimFault::Kind::NoAnswer ||
                                 fault.kind == SimFault::Kind::WrongEcho || fault.kind == SimFault::Kind::HangUp ||
                                 (fault.kind == SimFault::Kind::Late &&
                                  fault.gapMs >= static_cast<int>(COMMAND_TIMEOUT_MS));
        if (write && unconfirmed)
            m_report.Violation(index, outcome,
                               "a write the chip did not confirm was reported done: " + CFaultPicker::Name(fault));
    }
}

void CSoakRunner::CheckTimes(long index, const std::vector<CCommandClock::Sent>& sent, SoakClock::time_point start,
                             SoakClock::time_point end, const CSoakOutcome& outcome)
{
    // Without any command the whole operation is held to the start margin, since end takes the
    // place of the first send.
    const double lead = Ms((sent.empty() ? end : sent.front().at) - start);
    if (lead > START_MARGIN_MS)
        m_report.Violation(index, outcome, "took " + std::to_string(lead) + " ms before its first command");
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const bool last = i + 1 == sent.size();
        // A command's share runs from its sending to the next one's, so the work between two
        // commands is charged to the earlier. The last share runs to the end of the operation.
        const double share = Ms((last ? end : sent[i + 1].at) - sent[i].at);
        const std::uint32_t timeout = TimeoutOf(sent[i].opcode);
        m_report.CommandTimed(timeout, share);
        // For a time-out of 1000 ms, a command may take 1250 ms, or 2250 ms when it is the last.
        const double allowed = timeout + COMMAND_MARGIN_MS + (last ? END_MARGIN_MS : 0);
        if (share > allowed) {
            char text[160];
            std::snprintf(text, sizeof text, "command %zu (opcode 0x%04X) took %.0f ms, allowed %.0f ms", i,
                          sent[i].opcode, share, allowed);
            m_report.Violation(index, outcome, text);
        }
    }
}

void CSoakRunner::CheckUsage(long index, const CProcessUsage& expected, const CSoakOutcome& outcome)
{
    // Between operations no connection exists: its threads and its port are gone.
    const CProcessUsage now = SettledValue(ReadProcessUsage, [&](const CProcessUsage& usage) {
        return usage.threads == expected.threads && usage.descriptors == expected.descriptors;
    });
    if (now.threads != expected.threads)
        m_report.Violation(index, outcome, "left " + std::to_string(now.threads) + " threads, " +
                                               std::to_string(expected.threads) + " before");
    if (now.descriptors != expected.descriptors)
        m_report.Violation(index, outcome, "left " + std::to_string(now.descriptors) + " descriptors open, " +
                                               std::to_string(expected.descriptors) + " before");
}

bool CSoakRunner::WriteReport(const std::string& text) const
{
    std::ofstream file(m_settings.reportPath);
    file << text;
    // A failed open leaves the stream in a failed state, which the write and flush keep, so this
    // one test covers opening, writing and flushing.
    return static_cast<bool>(file.flush());
}
