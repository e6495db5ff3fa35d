// talvik-cli --size 64K dump against the simulated chip, unpaced and paced at
// 921600 baud: the whole process's time, and its ratio to the same dump run
// through the core in this process. The command line should add no more than
// its start-up.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>


#include "bench/cli/SpawnCli.h"
#include "procedures/DumpEeprom.h"
#include "sim/CSimChip.h"
#include "operator/CSilentOperator.h"

namespace {

constexpr int SIZE_64K = 6;
constexpr int ROUNDS = 3;

using Clock = std::chrono::steady_clock;

// The best of a few rounds, so a busy moment does not decide; negative when a round failed.
double BestSeconds(const std::function<bool()>& round)
{
    double best = -1;
    for (int i = 0; i < ROUNDS; ++i) {
        const auto start = Clock::now();
        if (!round())
            return -1;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (best < 0 || seconds < best)
            best = seconds;
    }
    return best;
}

void Report(const char* label, bool pace, std::uint32_t baud, const std::string& dumpPath)
{
    CSimChip::Options options;
    options.pace = pace;
    CSimChip chip(options);
    std::string error;
    if (!chip.Start(&error)) {
        std::printf("%s: the simulated chip did not start: %s\n", label, error.c_str());
        return;
    }
    CSilentOperator op;
    CSilentProgress progress;
    const CProcedureContext ctx{op, progress, {LINK_UART, chip.SlavePath(), baud}, nullptr};
    const double core = BestSeconds(
        [&] { return DumpEepromToFile(ctx, dumpPath, SIZE_64K) == ProcedureResult::Done; });
    const double cli = BestSeconds([&] {
        return RunCli({"--port", chip.SlavePath(), "--baud", std::to_string(baud), "--size", "64K", "dump",
                       dumpPath});
    });
    chip.Stop();
    if (core < 0 || cli < 0) {
        std::printf("%s: FAILED\n", label);
        return;
    }
    std::printf("%-22s talvik-cli %.3f s, core DumpEeprom %.3f s, ratio cli/core %.3f, added %.1f ms\n", label, cli,
                core, cli / core, (cli - core) * 1000);
}

} // namespace

int main()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "talvik-bench-cli";
    std::filesystem::create_directories(folder);
    const std::string dumpPath = (folder / "dump64k.txt").string();

    const double startUp = BestSeconds([] { return RunCli({"--version"}); });
    std::printf("start-up (talvik-cli --version): %.1f ms\n", startUp * 1000);
    Report("dump 64K unpaced", false, 115200, dumpPath);
    Report("dump 64K paced 921600", true, 921600, dumpPath);

    std::filesystem::remove_all(folder);
    return 0;
}
