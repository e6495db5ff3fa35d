// Loading a 64 KB dump as a table and writing a 64 KB dump, the two table
// file operations an operator waits for. Target: under 10 ms each.
// bytes_per_second counts the bytes of the listing file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "tablefile/DumpFile.h"
#include "tablefile/TableFile.h"
#include "operator/CSilentOperator.h"

namespace {

constexpr int DUMP_BYTES = 64 * 1024;

// The fixed seed gives the same bytes in every run, so figures stay comparable.
std::vector<std::uint8_t> RandomImage()
{
    std::mt19937 random(64);
    std::vector<std::uint8_t> bytes(DUMP_BYTES);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

std::filesystem::path BenchFolder()
{
    // The lambda runs on the first call alone, so the folder is made once; the process id keeps
    // benches running side by side apart.
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("talvik-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

void LoadDump64K(benchmark::State& state)
{
    const auto bytes = RandomImage();
    const std::string path = (BenchFolder() / "load.txt").string();
    CSilentOperator op;
    // Written before the loop, so the time of making the file is not counted.
    if (!WriteDumpFile(path, bytes.data(), DUMP_BYTES, op)) {
        state.SkipWithError("could not write the dump to load");
        return;
    }
    std::vector<char> store(TABLE_TEXT_CAPACITY);
    for (auto _ : state) {
        std::int32_t count = 0;
        // Two hex digits per byte make 131072 characters; a smaller count would mean a partial
        // load timed as a whole one.
        if (!ReadTableFile(path, store.data(), &count, op) || count != 2 * DUMP_BYTES) {
            state.SkipWithError("the dump did not load");
            return;
        }
        benchmark::DoNotOptimize(store.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void WriteDump64K(benchmark::State& state)
{
    const auto bytes = RandomImage();
    const std::string path = (BenchFolder() / "write.txt").string();
    CSilentOperator op;
    // The same path is written in each turn, so from the second turn on the file already exists.
    for (auto _ : state) {
        if (!WriteDumpFile(path, bytes.data(), DUMP_BYTES, op)) {
            state.SkipWithError("the dump was not written");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// Real time is used because waiting for the file system counts for an operator but is missing from
// CPU time.
BENCHMARK(LoadDump64K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WriteDump64K)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The error_code overload keeps a failed removal from throwing after the results are out.
    std::error_code ignored;
    std::filesystem::remove_all(BenchFolder(), ignored);
    return 0;
}
