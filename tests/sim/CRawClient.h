#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The tool's side of the line, as plain as it gets: the slave opened raw,
// bytes written and read with poll. It shares nothing with the link, so the
// simulated chip is tested on its own.
class CRawClient {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Clock = std::chrono::steady_clock;

    explicit CRawClient(const std::string& path, unsigned baud = 115200);
    ~CRawClient();

    CRawClient(const CRawClient&) = delete;
    CRawClient& operator=(const CRawClient&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    bool Write(const Bytes& bytes);
    // Writes the command with its H4 indicator.
    bool SendCommand(const Bytes& command);

    // What arrives until n bytes are in or timeoutMs has passed since the call.
    Bytes Read(std::size_t n, int timeoutMs);
    // One whole H4 event (indicator, code, L, L bytes), or what came before timeoutMs.
    Bytes ReadEvent(int timeoutMs = 2000);
    // The command and its answering event.
    Bytes Exchange(const Bytes& command, int timeoutMs = 2000);

    // True when the line hangs up (the chip closed its side) within timeoutMs.
    bool WaitHangUp(int timeoutMs);

    // When the last byte of the last Read arrived.
    Clock::time_point LastByteTime() const { return m_lastByte; }

private:
    int m_fd = -1;
    Clock::time_point m_lastByte{};
};

// A command with opcode low, opcode high, P and the parameters.
CRawClient::Bytes MakeCommand(std::uint16_t opcode, const CRawClient::Bytes& parameters);
// The answer as it comes down the line: 0x04, 0x0E, L, 0x01, opcode, status, return parameters.
CRawClient::Bytes MakeAnswer(std::uint16_t opcode, std::uint8_t status, const CRawClient::Bytes& returned = {});
// A read of n bytes at address and its good answer from the given contents.
CRawClient::Bytes ReadCommand(std::uint16_t opcode, std::uint16_t address, std::uint8_t n);
CRawClient::Bytes ReadAnswer(std::uint16_t opcode, std::uint16_t address, const CRawClient::Bytes& data);
CRawClient::Bytes WriteCommand(std::uint16_t opcode, std::uint16_t address, const CRawClient::Bytes& data);
