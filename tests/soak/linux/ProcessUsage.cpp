// The process's threads, descriptors and resident memory, as /proc shows them.
#include "tests/soak/ProcessUsage.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

int CountEntries(const char* folder)
{
    std::error_code error;
    int n = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++n;
    return n;
}

std::size_t ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            std::size_t kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

} // namespace

CProcessUsage ReadProcessUsage()
{
    CProcessUsage usage;
    usage.threads = CountEntries("/proc/self/task");
    // The directory iterator holds one descriptor of its own while it counts.
    usage.descriptors = CountEntries("/proc/self/fd") - 1;
    usage.residentKb = ResidentKb();
    return usage;
}
