#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// What is still done when the process ends at once (a second SIGINT): the
// ports held exclusively are given back with the line settings they had, the
// temporary file being written is removed, and the record prepared for the
// unit on the line is appended to its log and written to standard output. The storage is fixed and set before use, so the ending thread
// neither allocates nor waits for a lock another thread may hold.
class CImmediateStop {
public:
    static constexpr std::size_t PORTS = 4;
    static constexpr std::size_t PATH_SIZE = 4096;
    static constexpr std::intptr_t NO_PORT = -1;
    static constexpr std::size_t LINE_SETTINGS_SIZE = 64;
    static constexpr std::size_t RECORD_SIZE = 16384;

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
    // The line settings to give a held port back, in the platform's own form.
    void KeepLineSettings(std::intptr_t port, const unsigned char* settings, std::size_t size) noexcept
    {
        for (std::size_t i = 0; i < PORTS; ++i) {
            if (m_ports[i].load() == port && size <= LINE_SETTINGS_SIZE) {
                m_lineSizes[i].store(0);
                std::memcpy(m_lines[i], settings, size);
                m_lineSizes[i].store(size);
            }
        }
    }
    // Before the port is closed, so its number is never released once reused.
    void ReleasePort(std::intptr_t port) noexcept
    {
        for (std::size_t i = 0; i < PORTS; ++i) {
            std::intptr_t held = port;
            if (m_ports[i].compare_exchange_strong(held, NO_PORT))
                m_lineSizes[i].store(0);
        }
    }

    // The record to leave for the unit on the line: line is appended to the
    // file at logPath (none when empty), output goes to standard output.
    // Replaced by each call; false when it does not fit, or the ending has begun.
    bool PrepareRecord(const std::string& logPath, const std::string& line, const std::string& output) noexcept
    {
        int state = m_recordState.load();
        if (logPath.size() >= PATH_SIZE || line.size() > RECORD_SIZE || output.size() > RECORD_SIZE ||
            state == FILLING || !m_recordState.compare_exchange_strong(state, FILLING))
            return false;
        std::memcpy(m_logPath, logPath.c_str(), logPath.size() + 1);
        std::memcpy(m_recordLine, line.data(), line.size());
        m_recordLineSize = line.size();
        std::memcpy(m_recordOutput, output.data(), output.size());
        m_recordOutputSize = output.size();
        m_recordState.store(SET);
        return true;
    }
    // Once the unit has left its own record.
    void ForgetRecord() noexcept
    {
        int set = SET;
        m_recordState.compare_exchange_strong(set, EMPTY);
    }
    // True when a record was prepared, which is then written to standard
    // output by Run in place of any other last words.
    bool HasRecord() const noexcept { return m_recordState.load() == SET; }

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
    unsigned char m_lines[PORTS][LINE_SETTINGS_SIZE]{};
    std::atomic<std::size_t> m_lineSizes[PORTS]{0, 0, 0, 0};
    std::atomic<int> m_recordState{EMPTY};
    char m_logPath[PATH_SIZE]{};
    char m_recordLine[RECORD_SIZE]{};
    std::size_t m_recordLineSize = 0;
    char m_recordOutput[RECORD_SIZE]{};
    std::size_t m_recordOutputSize = 0;
};
