#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimFault.h"

class CInProcessLine;

// A chip with a 64 KB EEPROM and a 64 KB memory that answers the vendor
// commands in H4 framing on the master side of a pseudo-terminal (the tool
// opens the slave side as its serial port), or on a line inside this process.
// Thread-safe: tests inspect and change it while it serves.
class CSimChip {
public:
    static constexpr std::size_t EEPROM_SIZE = 65536;
    static constexpr std::size_t MEMORY_SIZE = 65536;

    struct Options {
        std::string imagePath;   // EEPROM kept in this file: loaded at start, saved after each write
        std::string linkPath;    // a symlink to the slave made here (and removed at Stop)
        bool pace = false;       // hold each answer back by the wire time at the port's speed
        int restoreDelayMs = 50; // how long the restore steps 2 and 3 take
        // Serve a line inside this process (InProcessLine), not a pseudo-terminal;
        // always so where the system has no pseudo-terminals.
        bool inProcess = false;
    };

    // How an in-process line is named: this prefix and a number of its own.
    static constexpr const char* IN_PROCESS_PORT_PREFIX = "simulated-chip-";

    CSimChip();
    explicit CSimChip(Options options);
    ~CSimChip();

    CSimChip(const CSimChip&) = delete;
    CSimChip& operator=(const CSimChip&) = delete;

    // Opens the line and starts serving. False (with a reason) on failure.
    bool Start(std::string* error = nullptr);
    void Stop();

    // The port the tool opens: the slave's path, or the in-process line's name.
    const std::string& SlavePath() const;
    // The in-process line, or null when the chip serves a pseudo-terminal.
    CInProcessLine* InProcessLine() const;

    // Pulls the line now, as if the cable were pulled: the master side closes
    // and a new pseudo-terminal opens (the link path, if any, follows it), or
    // the in-process line fails its holder until it connects again.
    void HangUp();
    // A real port forgets a killed tool's exclusive open at its last close; the
    // pseudo-terminal stays open on the chip's side, so a test lifts it here.
    void ReleaseExclusive();

    void AddFault(const SimFault& fault);
    void ClearFaults();

    // Every vendor command received, without its H4 indicator, in order.
    std::vector<std::vector<std::uint8_t>> Commands() const;
    // The standard commands received (Read Local Version Information, which
    // the tool sends to bring the line in step), in order.
    std::vector<std::vector<std::uint8_t>> StandardCommands() const;
    // For each standard command, how many vendor commands had come before it.
    std::vector<std::size_t> StandardCommandPositions() const;
    // For each vendor command, the speed the port ran at as it came in
    // (as the tool or a driver set it on the slave; 0 when unreadable).
    std::vector<unsigned> CommandSpeeds() const;
    std::size_t CommandCount() const;
    void ClearCommands();

    std::vector<std::uint8_t> Eeprom(std::size_t address = 0, std::size_t n = EEPROM_SIZE) const;
    void SetEeprom(std::size_t address, const std::vector<std::uint8_t>& bytes);
    // Why the last save of the image failed; empty while every save succeeded.
    // The write that needed it was answered with a failed status.
    std::string ImageError() const;
    std::vector<std::uint8_t> Memory(std::size_t address = 0, std::size_t n = MEMORY_SIZE) const;
    void SetMemory(std::size_t address, const std::vector<std::uint8_t>& bytes);

    // The image the restore steps copy from.
    static std::vector<std::uint8_t> DefaultImage();

    void SetRestoreDelayMs(int ms);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};
