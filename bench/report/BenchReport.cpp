// The report over a log of many units (100,000 unless given): the records are
// written by the program's own record writer, then read, counted and drawn.
// Prints the time of each part and the units per second; with the tool's path
// known, also the whole `talvik-cli report LOG --html PAGE` run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "production/UnitRecord.h"
#include "production/report/ReportPage.h"
#include "production/report/ReportSources.h"
#include "production/report/ReportText.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads the clock at the moment of the call, so it has to be called straight after the part it
// measures, before anything is printed.
double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Builds the whole log in memory, one JSON line for each record. The fields follow from the index
// alone, so two runs with the same count measure the same stations, failures and times.
std::string Log(int units)
{
    std::string log;
    // 360 bytes a record is only an estimate to avoid repeated growth; a longer record still fits,
    // at the cost of a reallocation.
    log.reserve(static_cast<std::size_t>(units) * 360);
    long long ms = 0;
    for (int i = 0; i < units; ++i) {
        CUnitRecord record;
        const long long at = *ParseRecordTime("2026-12-01T07:00:00.000Z", 24) + ms;
        record.time = ReportIsoText(at);
        record.station = std::string(1, static_cast<char>('A' + i % 6));
        record.port = "/dev/ttyUSB" + std::to_string(i % 6);
        record.version = "0.2.0";
        record.table = "/srv/line3/headset-v7.txt";
        record.tableSha256 = std::string(64, 'c');
        record.size = "4K";
        record.addressBefore = "00:1A:7D:10:00:00";
        record.addressAfter = "00:1A:7D:10:00:01";
        record.serial = static_cast<std::uint64_t>(i + 1);
        record.name = "ZORV-" + std::to_string(i + 1);
        // Index 0 and each 23rd after it fail: 4348 of 100,000 units. Of these, every third is a
        // verify failure: 0 is, 23 and 46 are write-table failures, 69 is verify again.
        record.ok = i % 23 != 0;
        if (!record.ok) {
            record.step = i % 3 == 0 ? "verify" : "write-table";
            record.message = "Verify Fail! first addr:0005, file:05, eeprom:06";
        }
        record.retries = i % 11 == 0 ? 1 : 0;
        record.durationMs = 9000 + i % 4000;
        log += UnitRecordJson(record) + "\n";
        // Starts lie 1.7 to 1.999 s apart. A station gets every sixth unit, so its own starts are
        // about 10 to 12 s apart.
        ms += 1700 + i % 300;
    }
    return log;
}

} // namespace

int main(int argc, char** argv)
{
    const int units = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "talvik-bench-report";
    std::filesystem::create_directories(folder);
    const std::string logPath = (folder / "units.jsonl").string();
    const std::string pagePath = (folder / "report.html").string();
    {
        // The inner block closes the file, so that its last buffered bytes are on disk before
        // file_size and the reader look at it.
        std::ofstream file(logPath, std::ios::binary);
        file << Log(units);
    }
    std::printf("%d units, %.1f MB of records\n", units,
                static_cast<double>(std::filesystem::file_size(logPath)) / 1e6);

    // start stays as it is for the total at the end, while step is set anew before each later
    // part.
    const auto start = Clock::now();
    CUnitRecords records;
    std::string error;
    if (!ReadReportSource(logPath, records, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double read = Seconds(start);
    auto step = Clock::now();
    const CReportFigures figures = ComputeReportFigures(records, {});
    const double figured = Seconds(step);
    step = Clock::now();
    const std::string text = ReportText(figures);
    const std::string json = ReportJson(figures).dump();
    const double written = Seconds(step);
    step = Clock::now();
    const std::string page = ReportPage(figures, {{logPath}, 0, {}});
    const double drawn = Seconds(step);
    const double total = Seconds(start);
    std::printf("read %.3f s, figures %.3f s, text and JSON %.3f s, page %.3f s (%zu bytes)\n", read, figured,
                written, drawn, page.size());
    std::printf("through the core: %.3f s, %.0f units/s (%llu units counted)\n", total, units / total,
                static_cast<unsigned long long>(figures.units));
#ifdef TALVIK_CLI_PATH
    const std::string command = std::string(TALVIK_CLI_PATH) + " report " + logPath + " --html " + pagePath +
                                " > " + (folder / "report.txt").string() + " 2>&1";
    // This time also holds the shell that std::system starts and the start of the tool, besides
    // reading the log again.
    const auto run = Clock::now();
    const int status = std::system(command.c_str());
    const double whole = Seconds(run);
    // Returning here leaves the folder in place, so the tool's output in report.txt can still be
    // read.
    if (status != 0) {
        std::printf("talvik-cli report --html: failed (status %d), see %s\n", status, command.c_str());
        return 1;
    }
    std::printf("talvik-cli report --html: %.3f s, %.0f units/s\n", whole, units / whole);
#endif
    std::filesystem::remove_all(folder);
    return 0;
}
