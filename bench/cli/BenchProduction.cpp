// talvik-cli program on the paced simulated chip at 921600 baud with a 4 KB
// table, a pool, a name and a record log: units per minute, and the time per
// unit as a ratio to the wire time of every byte that one unit needs (each
// command and its answer, 10 bits a byte). The same through the core in this
// process shows what the process start adds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/cli/SpawnCli.h"
#include "bench/support/BareRoundTrip.h"
#include "production/CFilePool.h"
#include "production/ProgramUnit.h"
#include "sim/CSimChip.h"
#include "operator/CSilentOperator.h"

namespace {

constexpr std::uint32_t BAUD = 921600;
constexpr int SIZE_4K = 2;
constexpr int TABLE_BYTES = 4096;
constexpr int UNITS = 20;
constexpr int ROUNDS = 3;

using Clock = std::chrono::steady_clock;

// Every station answers Yes with --yes.
class CYesOperator : public CSilentOperator {
public:
    bool Show(MessageKind kind, const std::string& text, const std::string& caption) override
    {
        CSilentOperator::Show(kind, text, caption);
        return kind == MessageKind::Question;
    }
};

std::string WriteTable(const std::filesystem::path& folder)
{
    const std::string path = (folder / "line.txt").string();
    std::ofstream table(path);
    for (int at = 0; at < TABLE_BYTES; at += 16) {
        char line[80];
        int n = std::snprintf(line, sizeof line, "%04X ", static_cast<unsigned>(at));
        for (int i = at; i < at + 16; ++i)
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " %02X", (i * 7 + 3) & 0xFF);
        table << line << "\n";
    }
    return path;
}

// The median of a few rounds of UNITS units, per unit; negative when a unit failed.
double MedianPerUnit(const std::function<bool()>& unit)
{
    std::vector<double> rounds;
    for (int round = 0; round < ROUNDS; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < UNITS; ++i) {
            if (!unit())
                return -1;
        }
        rounds.push_back(std::chrono::duration<double>(Clock::now() - start).count() / UNITS);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

} // namespace

int main()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "talvik-bench-production";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string table = WriteTable(folder);
    const std::string poolPath = (folder / "line.pool").string();
    std::ofstream(poolPath) << "first 00:1A:7D:10:00:00\nlast 00:1A:7D:1F:FF:FF\n";
    const std::string logPath = (folder / "units.jsonl").string();

    CSimChip::Options options;
    options.pace = true;
    CSimChip chip(options);
    std::string error;
    if (!chip.Start(&error)) {
        std::printf("the simulated chip did not start: %s\n", error.c_str());
        return 1;
    }

    CYesOperator op;
    CSilentProgress progress;
    const CProcedureContext ctx{op, progress, {LINK_UART, chip.SlavePath(), BAUD}, nullptr};
    CFilePool pool(poolPath);
    const CProgramRequest request{table, SIZE_4K, &pool, "ZORV-%05u", logPath, 0, "bench", "bench"};

    // One unit to learn what goes over the wire.
    CUnitRecord record;
    chip.ClearCommands();
    if (ProgramUnit(ctx, request, record) != ProcedureResult::Done) {
        std::printf("a unit failed: %s\n", record.message.c_str());
        return 1;
    }
    // With the link's in-step exchanges, which the unit needs as much as its own commands.
    const auto commands = CommandsInOrder(chip.Commands(), chip.StandardCommands(), chip.StandardCommandPositions());
    const std::size_t inStep = chip.StandardCommands().size();
    // The same exchanges by one thread with nothing but write, poll and read:
    // the floor on this machine, taken as the other two are (a median of rounds).
    std::uint64_t bytesExchanged = 0;
    const double bareLoop = MedianPerUnit([&] {
        const CBareRoundTrip trip = RunBareRoundTrip(chip.SlavePath(), BAUD, commands);
        bytesExchanged = trip.bytesExchanged;
        return trip.ok;
    });
    if (bareLoop < 0) {
        std::printf("the minimal loop failed\n");
        return 1;
    }
    const double wire = WireSeconds(bytesExchanged, BAUD);

    const double core = MedianPerUnit([&] { return ProgramUnit(ctx, request, record) == ProcedureResult::Done; });
    const double cli = MedianPerUnit([&] {
        return RunCli({"--port", chip.SlavePath(), "--baud", std::to_string(BAUD), "--size", "4K", "program",
                       "--table", table, "--address-pool", poolPath, "--name", "ZORV-%05u", "--log", logPath,
                       "--station", "bench", "--yes"});
    });
    chip.Stop();
    std::filesystem::remove_all(folder);
    if (core < 0 || cli < 0) {
        std::printf("FAILED\n");
        return 1;
    }

    std::printf("one unit, 4 KB table at %u baud: %zu exchanges (%zu of them in-step), %llu bytes, wire time %.1f ms\n",
                BAUD, commands.size(), inStep, static_cast<unsigned long long>(bytesExchanged), wire * 1000);
    std::printf("talvik-cli program   %.1f ms a unit, %.0f units/min, ratio to wire time %.3f (target <= 1.10)\n",
                cli * 1000, 60 / cli, cli / wire);
    std::printf("core ProgramUnit     %.1f ms a unit, %.0f units/min, ratio to wire time %.3f\n", core * 1000,
                60 / core, core / wire);
    std::printf("minimal loop         %.1f ms a unit, %.0f units/min, ratio to wire time %.3f\n", bareLoop * 1000,
                60 / bareLoop, bareLoop / wire);
    // What the line itself costs beyond its bytes here (pseudo-terminal hand-offs, wake-ups), and what the tool adds.
    std::printf("beyond the wire: the minimal loop %.0f us an exchange; talvik-cli over the minimal loop %.3f "
                "(+%.1f ms a unit: the process, the pool's and the record's syncs, the unit's checks)\n",
                (bareLoop - wire) * 1e6 / static_cast<double>(commands.size()), cli / bareLoop,
                (cli - bareLoop) * 1000);
    return 0;
}
