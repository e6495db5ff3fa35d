// The process's threads, descriptors and resident memory, as /proc shows them.
#include "tests/soak/ProcessUsage.h"

#include <fstream>
#include <string>
#include <utility>

#include "tests/support/ProcessCounts.h"

namespace {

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
    usage.threads = ThreadCount();
    // The directory iterator holds one descriptor of its own while it counts.
    usage.descriptors = DescriptorCount() - 1;
    usage.residentKb = ResidentKb();
    return usage;
}

CProcessUsage SteadyProcessUsage()
{
    const auto counts = SteadyValue([] { return std::pair {ThreadCount(), DescriptorCount() - 1}; });
    CProcessUsage usage;
    usage.threads = counts.first;
    usage.descriptors = counts.second;
    usage.residentKb = ResidentKb();
    return usage;
}
