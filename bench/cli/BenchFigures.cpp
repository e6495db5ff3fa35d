// The command line's figures as ratios within one run, against the same chip:
// - start-up: talvik-cli --version against a trivial program linked the same
//   way (target: at most 3 ms more);
// - an unpaced 64K dump as a whole process, listing written, against a bare
//   process that makes the same exchanges and writes the same listing
//   (bench_bare_dump; target: at most 1.25 x);
// - the CPU time per command of that dump, the same two processes (target:
//   at most 2 x).
// Runs alternate between the two sides; medians are quoted.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/cli/SpawnCli.h"
#include "bench/support/Median.h"
#include "sim/CSimChip.h"

namespace {

constexpr int START_ROUNDS = 41;
constexpr int DUMP_ROUNDS = 11;
// The in-step exchange and 512 reads of 128 bytes.
constexpr int DUMP_COMMANDS = 513;

struct CSide {
    std::vector<double> seconds;
    std::vector<double> cpu;
    bool Add(const CProcessRun& run)
    {
        seconds.push_back(run.seconds);
        cpu.push_back(run.cpuSeconds);
        return run.ok;
    }
};

} // namespace

int main()
{
    CSide trivial;
    CSide version;
    for (int i = 0; i < START_ROUNDS; ++i) {
        if (!trivial.Add(RunProcess(TALVIK_TRIVIAL_PATH, {})) || !version.Add(RunProcess(CliPath(), {"--version"}))) {
            std::printf("start-up: FAILED\n");
            return 1;
        }
    }
    const double added = (Median(version.seconds) - Median(trivial.seconds)) * 1000;
    std::printf("start-up: talvik-cli --version %.2f ms, trivial program %.2f ms, added %.2f ms (target <= 3)\n",
                Median(version.seconds) * 1000, Median(trivial.seconds) * 1000, added);

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "talvik-bench-figures";
    std::filesystem::create_directories(folder);
    const std::string toolListing = (folder / "tool.txt").string();
    const std::string bareListing = (folder / "bare.txt").string();
    CSimChip chip;
    std::string error;
    if (!chip.Start(&error)) {
        std::printf("the simulated chip did not start: %s\n", error.c_str());
        return 1;
    }
    CSide tool;
    CSide bare;
    bool ok = true;
    for (int i = 0; i < DUMP_ROUNDS && ok; ++i) {
        ok = tool.Add(RunProcess(CliPath(), {"--port", chip.SlavePath(), "--size", "64K", "dump", toolListing})) &&
             bare.Add(RunProcess(TALVIK_BARE_DUMP_PATH, {chip.SlavePath(), "115200", bareListing}));
    }
    chip.Stop();
    std::error_code ignored;
    const bool same = ok && std::filesystem::file_size(toolListing, ignored) == std::filesystem::file_size(bareListing, ignored);
    std::filesystem::remove_all(folder);
    if (!ok || !same) {
        std::printf("dump 64K unpaced: FAILED%s\n", ok ? " (the listings differ in size)" : "");
        return 1;
    }
    const double toolSeconds = Median(tool.seconds);
    const double bareSeconds = Median(bare.seconds);
    std::printf("dump 64K unpaced, whole process, listing written: talvik-cli %.1f ms, bare loop %.1f ms, "
                "tool/bare %.3f (target <= 1.25)\n",
                toolSeconds * 1000, bareSeconds * 1000, toolSeconds / bareSeconds);
    const double toolCpu = Median(tool.cpu) / DUMP_COMMANDS * 1e6;
    const double bareCpu = Median(bare.cpu) / DUMP_COMMANDS * 1e6;
    std::printf("dump 64K CPU per command (process total / %d): talvik-cli %.1f us, bare loop %.1f us, "
                "tool/bare %.2f (target <= 2)\n",
                DUMP_COMMANDS, toolCpu, bareCpu, toolCpu / bareCpu);
    return 0;
}
