#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sim/CChipTransport.h"

// A line between the tool and the chip inside this process, for systems
// without pseudo-terminals and for runs that need none. The tool's end
// (Connect, Send, Take) behaves as a serial port: one holder at a time, bytes
// as they come, and a hang-up that holds until the holder lets go.
class CInProcessLine : public CChipTransport {
public:
    static constexpr unsigned DEFAULT_SPEED = 115200;

    // The tool's end. False when another holder has the line. wake is called
    // (from the chip's thread) whenever bytes come or the line is pulled.
    bool Connect(std::function<void()> wake);
    void Disconnect();
    // The tool's bytes to the chip; false once the line was pulled.
    bool Send(const std::uint8_t* bytes, std::size_t n);
    // What has come, at most capacity bytes: the count, 0 when nothing, -1 once pulled.
    int Take(std::uint8_t* buffer, int capacity);
    // True when Take has bytes or a hang-up to give.
    bool HasInput() const;
    // Drops what has come and not been taken.
    void Flush();
    void SetSpeed(unsigned baud);

    // The chip's end.
    bool Open(std::string* error) override;
    void Serve(CChipLine& line) override;
    void Stop() override;
    void RequestHangUp() override;
    void Close() override;
    bool Write(const std::uint8_t* data, std::size_t n) override;
    bool WaitUntil(SimClock::time_point deadline) override;
    unsigned Speed() override;
    void HangUp() override;

private:
    struct Arrival {
        SimClock::time_point at;
        std::vector<std::uint8_t> bytes;
    };

    // Under m_mutex.
    bool Interrupted() const { return m_stopAsked || m_hangUpAsked; }
    void PullLine();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_serving = false;
    bool m_stopAsked = false;
    bool m_hangUpAsked = false;
    unsigned long m_hangUpsDone = 0;

    bool m_connected = false;
    bool m_pulled = false; // the holder's line was pulled; it must connect again
    std::function<void()> m_wake;
    unsigned m_speed = DEFAULT_SPEED;
    std::deque<Arrival> m_toChip;
    std::deque<std::uint8_t> m_toTool;
    CChipLine* m_line = nullptr;
};
