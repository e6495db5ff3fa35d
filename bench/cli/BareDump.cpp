// The yardstick for a whole talvik-cli dump: a process that does nothing but
// the same exchanges and the same listing. It brings the line in step with one
// Read Local Version Information, as the tool does, reads the 64 KB in 512
// reads of 128 bytes with write, poll and read on one thread, and writes the
// dump listing (synced, as the tool's is).
//   bench_bare_dump PORT BAUD LISTING
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bench/support/BareRoundTrip.h"
#include "tablefile/DumpFile.h"

namespace {

constexpr int EEPROM_BYTES = 65536;
constexpr int READ_SIZE = 128;
// H4 indicator, event code, length, packets, opcode echo, status, then three bytes ahead of the data.
constexpr std::size_t DATA_OFFSET = 1 + 6 + 3;

bool WriteSynced(const std::string& path, const std::string& text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    return close(fd) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_bare_dump PORT BAUD LISTING\n");
        return 2;
    }
    std::vector<std::vector<std::uint8_t>> commands;
    commands.push_back({0x01, 0x10, 0x00});
    for (int address = 0; address < EEPROM_BYTES; address += READ_SIZE)
        commands.push_back({0x29, 0xFC, 0x03, static_cast<std::uint8_t>(address >> 8),
                            static_cast<std::uint8_t>(address & 0xFF), READ_SIZE});
    std::vector<std::uint8_t> eeprom;
    eeprom.reserve(EEPROM_BYTES);
    bool first = true;
    const CBareRoundTrip trip = RunBareRoundTrip(
        argv[1], static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)), commands, 2000,
        [&](const std::uint8_t* event, std::size_t size) {
            if (first) {
                first = false;
                return;
            }
            if (size >= DATA_OFFSET + READ_SIZE)
                eeprom.insert(eeprom.end(), event + DATA_OFFSET, event + DATA_OFFSET + READ_SIZE);
        });
    if (!trip.ok || eeprom.size() != EEPROM_BYTES)
        return 1;
    return WriteSynced(argv[3], FormatDumpListing(eeprom.data(), EEPROM_BYTES)) ? 0 : 1;
}
