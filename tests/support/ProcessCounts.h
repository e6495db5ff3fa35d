#pragma once

#include <filesystem>
#include <system_error>

// What the process holds right now, to show that nothing is left behind.
// The count includes the descriptor the iterator itself holds while counting.
inline int CountEntries(const char* folder)
{
    std::error_code error;
    int n = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++n;
    return n;
}

inline int ThreadCount() { return CountEntries("/proc/self/task"); }
inline int DescriptorCount() { return CountEntries("/proc/self/fd"); }
