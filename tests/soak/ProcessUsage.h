#pragma once

#include <cstddef>

// What the process holds at one moment, to show that a long run leaks nothing.
struct CProcessUsage {
    int threads = 0;
    int descriptors = 0;
    std::size_t residentKb = 0;
};

CProcessUsage ReadProcessUsage();
// The same once the thread and descriptor counts have stayed the same for a while.
CProcessUsage SteadyProcessUsage();
