#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

// What is still done when the process ends at once (a second SIGINT): the
// ports held exclusively are given back and the temporary file being written
// is removed. The storage is fixed and set before use, so the ending thread
// neither allocates nor waits for a lock another thread may hold.
class CImmediateStop {
public:
    static constexpr std::size_t PORTS = 4;
    static constexpr std::size_t PATH_SIZE = 4096;
    static constexpr std::intptr_t NO_PORT = -1;

    static CImmediateStop& Instance() noexcept
    {
        static CImmediateStop instance;
        return instance;
    }

    // port: the platform's descriptor or handle. False when every place is taken.
    bool HoldPort(std::intptr_t port) noexcept
    {
        for (auto& slot : m_ports) {
            std::intptr_t free = NO_PORT;
            if (slot.compare_exchange_strong(free, port))
                return true;
        }
        return false;
    }
    // Before the port is closed, so its number is never released once reused.
    void ReleasePort(std::intptr_t port) noexcept
    {
        for (auto& slot : m_ports) {
            std::intptr_t held = port;
            slot.compare_exchange_strong(held, NO_PORT);
        }
    }

    // One temporary file at a time; false when one is already noted or the path is too long.
    bool RemoveOnStop(const char* path) noexcept
    {
        const std::size_t length = std::strlen(path);
        int free = EMPTY;
        if (length >= PATH_SIZE || !m_pathState.compare_exchange_strong(free, FILLING))
            return false;
        std::memcpy(m_path, path, length + 1);
        m_pathState.store(SET);
        return true;
    }
    // After the file was renamed or removed.
    void Forget() noexcept
    {
        int set = SET;
        m_pathState.compare_exchange_strong(set, EMPTY);
    }

    // Does what is noted; the platform's part (operator/<platform>/ImmediateStop.cpp).
    void Run() noexcept;

private:
    enum : int { EMPTY, FILLING, SET };

    constexpr CImmediateStop() = default;

    std::atomic<std::intptr_t> m_ports[PORTS]{NO_PORT, NO_PORT, NO_PORT, NO_PORT};
    std::atomic<int> m_pathState{EMPTY};
    char m_path[PATH_SIZE]{};
};
