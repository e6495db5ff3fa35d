// Prints how close the dump and the table write come to the line's limit
// (paced: measured / wire time, target <= 1.03) and to a bare write/poll/read
// loop doing the same exchanges (unpaced: bare time / core time, target >= 0.7).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/BareRoundTrip.h"
#include "bench/support/Median.h"
#include "device/CVendorDevice.h"
#include "link/CPacketTrace.h"
#include "bench/support/CBenchOperator.h"
#include "operator/CSilentOperator.h"
#include "procedures/DumpEeprom.h"
#include "procedures/WriteTable.h"
#include "sim/CSimChip.h"

namespace {

constexpr int SIZE_64K = 6;
constexpr int UNPACED_ROUNDS = 5;
constexpr int PACED_ROUNDS = 3;

// Adds up the lengths of the packets recorded during a procedure, whatever the flag says.
// RunThroughCore hands it over as the context's trace, and Report turns the sum into wire time.
class CByteCount : public CPacketTrace {
public:
    void Record(bool, const std::uint8_t*, std::size_t length) override { m_bytes += length; }
    std::uint64_t Bytes() const { return m_bytes; }

private:
    // Atomic, so packets may be recorded from a thread other than the one that reads the sum.
    std::atomic<std::uint64_t> m_bytes{0};
};

struct CRun {
    bool ok = false;
    double seconds = 0;
    std::uint64_t bytes = 0;
    std::vector<std::vector<std::uint8_t>> commands;
    // The commands and the link's in-step exchanges, in the order they went out.
    std::vector<std::vector<std::uint8_t>> exchanges;
};

using CProcedure = std::function<ProcedureResult(const CProcedureContext&)>;

// Each call starts a chip of its own, so its command lists hold this run alone. The clock covers
// the whole procedure call but not the chip's start or stop. A run whose chip does not start comes
// back with ok false.
CRun RunThroughCore(bool pace, std::uint32_t baud, const CProcedure& procedure)
{
    CRun run;
    CSimChip::Options options;
    options.pace = pace;
    CSimChip chip(options);
    std::string error;
    if (!chip.Start(&error)) {
        std::fprintf(stderr, "simulated chip: %s\n", error.c_str());
        return run;
    }
    CBenchOperator op;
    CSilentProgress progress;
    CByteCount count;
    const CProcedureContext ctx{op, progress, CLinkSettings{LINK_UART, chip.SlavePath(), baud}, &count};
    const auto start = std::chrono::steady_clock::now();
    run.ok = procedure(ctx) == ProcedureResult::Done;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.bytes = count.Bytes();
    run.commands = chip.Commands();
    // Merges the standard commands in where they came, so the bare loop later replays the same
    // sequence the core sent.
    run.exchanges = CommandsInOrder(run.commands, chip.StandardCommands(), chip.StandardCommandPositions());
    chip.Stop();
    return run;
}

// A chip that does not start gives a default result, whose ok is false like that of a failed
// replay.
CBareRoundTrip RunBare(const std::vector<std::vector<std::uint8_t>>& commands, bool pace = false,
                       std::uint32_t baud = 115200)
{
    CSimChip::Options options;
    options.pace = pace;
    CSimChip chip(options);
    if (!chip.Start())
        return {};
    CBareRoundTrip bare = RunBareRoundTrip(chip.SlavePath(), baud, commands);
    chip.Stop();
    return bare;
}

// The same commands straight through one connection: what the link costs without the procedure.
double RunThroughConnection(const std::vector<std::vector<std::uint8_t>>& commands)
{
    CSimChip chip;
    if (!chip.Start())
        return -1;
    CBenchOperator op;
    CVendorDevice device(LINK_UART, chip.SlavePath(), 115200, op);
    std::uint8_t response[RESPONSE_BUFFER_SIZE];
    int responseLength = 0;
    const auto start = std::chrono::steady_clock::now();
    // An exchange that fails ends the run with -1, which no measured time can be.
    for (const auto& command : commands) {
        if (!device.Exchange(command.data(), static_cast<int>(command.size()), response, &responseLength,
                             COMMAND_TIMEOUT_MS))
            return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* name, const CProcedure& procedure)
{
    // Unpaced: the best of a few rounds on each side, so a busy moment does not decide.
    CRun best;
    CBareRoundTrip bestBare;
    double bestConnection = 0;
    for (int round = 0; round < UNPACED_ROUNDS; ++round) {
        CRun run = RunThroughCore(false, 115200, procedure);
        if (!run.ok) {
            std::printf("%-12s unpaced: FAILED\n", name);
            return;
        }
        const CBareRoundTrip bare = RunBare(run.exchanges);
        if (!bare.ok) {
            std::printf("%-12s bare loop: FAILED\n", name);
            return;
        }
        const double connection = RunThroughConnection(run.commands);
        if (connection < 0) {
            std::printf("%-12s connection: FAILED\n", name);
            return;
        }
        if (round == 0 || bare.seconds < bestBare.seconds)
            bestBare = bare;
        if (round == 0 || connection < bestConnection)
            bestConnection = connection;
        if (round == 0 || run.seconds < best.seconds)
            best = std::move(run);
    }
    std::printf("%-12s unpaced: %zu commands and %zu in-step exchanges, core %.3f s (%.0f commands/s), bare loop "
                "%.3f s, bare/core %.2f (target >= 0.7); connection alone %.3f s, connection/core %.2f\n",
                name, best.commands.size(), best.exchanges.size() - best.commands.size(), best.seconds,
                best.commands.size() / best.seconds, bestBare.seconds,
                bestBare.seconds / best.seconds, bestConnection, bestConnection / best.seconds);

    // Paced: the tool and the bare loop in turn against a chip that holds each
    // answer back by its wire time; medians of the rounds (one at 115200, where
    // a round takes seconds). The tool's ratio to the wire over the bare
    // loop's: target <= 1.02. At 3000000 a loaded pseudo-terminal may not keep up.
    for (const std::uint32_t baud : {115200u, 921600u, 3000000u}) {
        const int rounds = baud == 115200u ? 1 : PACED_ROUNDS;
        std::vector<double> tool;
        std::vector<double> floor;
        std::uint64_t bytes = 0;
        bool ok = true;
        for (int round = 0; round < rounds && ok; ++round) {
            const CRun run = RunThroughCore(true, baud, procedure);
            // The bare loop against the same paced chip shows what the chip's own pacing costs.
            const CBareRoundTrip bare = run.ok ? RunBare(run.exchanges, true, baud) : CBareRoundTrip {};
            ok = run.ok && bare.ok;
            tool.push_back(run.seconds / WireSeconds(run.bytes, baud));
            floor.push_back(bare.seconds / WireSeconds(bare.bytesExchanged, baud));
            bytes = run.bytes;
        }
        if (!ok) {
            std::printf("%-12s paced %7u: FAILED\n", name, baud);
            continue;
        }
        const double toolRatio = Median(tool);
        const double bareRatio = Median(floor);
        std::printf("%-12s paced %7u: %llu bytes, wire %.3f s; tool/wire %.3f, bare/wire %.3f, "
                    "tool over bare %.3f (target <= 1.02)\n",
                    name, baud, static_cast<unsigned long long>(bytes), WireSeconds(bytes, baud), toolRatio, bareRatio,
                    toolRatio / bareRatio);
    }
}

} // namespace

int main()
{
    const auto dumpPath = std::filesystem::temp_directory_path() / "talvik-bench-dump.txt";
    Report("dump 64K", [&](const CProcedureContext& ctx) { return DumpEeprom(ctx, dumpPath.string(), SIZE_64K); });
    std::filesystem::remove(dumpPath);

    // A table of 65536 bytes that matter: 820 runs of up to 80 bytes.
    std::string table;
    // Two digits per byte: i = 0x25 gives high digit 2 and, from 37 * 7 = 259, low digit 3, so
    // "23". The factor 7 is odd, so sixteen bytes in a row have sixteen different low digits.
    for (int i = 0; i < 65536; ++i) {
        static const char DIGITS[] = "0123456789ABCDEF";
        table += DIGITS[(i >> 4) & 0xF];
        table += DIGITS[(i * 7) & 0xF];
    }
    Report("write 64K", [&](const CProcedureContext& ctx) { return WriteTable(ctx, table, SIZE_64K, {}); });
    return 0;
}
