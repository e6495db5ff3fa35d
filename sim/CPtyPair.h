#pragma once

#include <string>

// A pseudo-terminal: the master side the chip serves, and one slave
// descriptor the chip holds itself so the master never sees a hang-up while
// the tool has the port closed (and the port's settings survive a reopen).
class CPtyPair {
public:
    static constexpr unsigned DEFAULT_SPEED = 115200;

    CPtyPair() = default;
    ~CPtyPair();

    CPtyPair(const CPtyPair&) = delete;
    CPtyPair& operator=(const CPtyPair&) = delete;

    // Opens a fresh pair with the slave in raw mode, 8N1, no flow control.
    bool Open(std::string* error);
    void Close();

    bool IsOpen() const { return m_master >= 0; }
    int Master() const { return m_master; }
    const std::string& SlavePath() const { return m_slavePath; }

    // Lifts the tool's exclusive flag, as the last close of a real port would:
    // the slave this pair holds keeps the terminal open past a killed tool.
    void ReleaseExclusive() const;

    // Moves the open pair out, leaving this one closed.
    void TakeFrom(CPtyPair& other);

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};
