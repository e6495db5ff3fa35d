#pragma once

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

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

// The system lists a joined thread in /proc/self/task for a moment after the
// join returns, and on a loaded machine that moment can last many
// milliseconds. So a count is never read once: it is read until it holds what
// is expected, or until it has stayed the same for a while, up to a deadline.
namespace settle {
inline constexpr std::chrono::milliseconds DEADLINE {2000};
// How long a count must stay the same to be taken as settled.
inline constexpr std::chrono::milliseconds STEADY_FOR {100};
inline constexpr std::chrono::milliseconds PAUSE {1};
} // namespace settle

// Reads read() until done(value) holds or the deadline passes; returns the last value.
template <class Read, class Done>
auto SettledValue(Read read, Done done, std::chrono::milliseconds deadline = settle::DEADLINE)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    auto value = read();
    while (!done(value) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(settle::PAUSE);
        value = read();
    }
    return value;
}

// The count once it equals expected (or whatever it is at the deadline), for
// EXPECT_EQ(SettledCount(ThreadCount, n), n).
template <class Read>
int SettledCount(Read read, int expected)
{
    return SettledValue(read, [expected](int n) { return n == expected; });
}

// The count once it has stayed the same for settle::STEADY_FOR: a starting
// point that does not count a thread of an earlier step still going away.
template <class Read>
auto SteadyValue(Read read)
{
    auto last = read();
    auto since = std::chrono::steady_clock::now();
    return SettledValue(read, [&](const auto& value) {
        const auto now = std::chrono::steady_clock::now();
        if (value != last) {
            last = value;
            since = now;
        }
        return now - since >= settle::STEADY_FOR;
    });
}
