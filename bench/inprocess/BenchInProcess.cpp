// Prints how long a 64 KB dump and a 64 KB table write take through the core
// against the chip on an in-process line (best of a few rounds), unpaced and
// paced at 921600 bit/s, so one platform's figures stand beside another's.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/support/CBenchOperator.h"
#include "operator/CSilentOperator.h"
#include "procedures/DumpEeprom.h"
#include "procedures/WriteTable.h"
#include "sim/CSimChip.h"
#include "simport/CSimulatedPort.h"

namespace {

constexpr int SIZE_64K = 6;
constexpr int ROUNDS = 3;
constexpr std::uint32_t FAST = 921600;

using CProcedure = std::function<ProcedureResult(const CProcedureContext&)>;

// Seconds for one run, or -1 when it failed.
double Run(bool pace, std::uint32_t baud, const CProcedure& procedure, std::size_t* commands)
{
    CSimChip::Options options;
    options.inProcess = true;
    options.pace = pace;
    CSimChip chip(options);
    if (!chip.Start())
        return -1;
    const auto port = ServeAsPort(chip);
    CBenchOperator op;
    CSilentProgress progress;
    const CProcedureContext ctx{op, progress, CLinkSettings{LINK_UART, chip.SlavePath(), baud}};
    const auto start = std::chrono::steady_clock::now();
    const bool ok = procedure(ctx) == ProcedureResult::Done;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *commands = chip.CommandCount();
    chip.Stop();
    return ok ? seconds : -1;
}

void Report(const char* name, const CProcedure& procedure)
{
    for (const bool pace : {false, true}) {
        double best = -1;
        std::size_t commands = 0;
        for (int round = 0; round < (pace ? 1 : ROUNDS); ++round) {
            const double seconds = Run(pace, FAST, procedure, &commands);
            if (seconds < 0) {
                std::printf("%-12s %s: FAILED\n", name, pace ? "paced" : "unpaced");
                return;
            }
            if (best < 0 || seconds < best)
                best = seconds;
        }
        std::printf("%-12s %-16s %4zu commands in %.3f s (%.0f commands/s)\n", name,
                    pace ? "paced at 921600:" : "unpaced:", commands, best, commands / best);
    }
}

} // namespace

int main()
{
    const std::string dumpPath = (std::filesystem::temp_directory_path() / "talvik-bench-inprocess.txt").string();
    // A whole 64 KB table of 0x5A.
    std::string table;
    for (int i = 0; i < 0x10000; ++i)
        table += "5A";
    Report("dump 64K", [&](const CProcedureContext& ctx) { return DumpEeprom(ctx, dumpPath, SIZE_64K); });
    Report("write 64K", [&](const CProcedureContext& ctx) { return WriteTable(ctx, table, SIZE_64K, {}); });
    std::filesystem::remove(dumpPath);
    return 0;
}
