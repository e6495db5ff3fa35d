#pragma once

#include <memory>
#include <string>

#include "link/CSerialPort.h"

class CSimChip;

// A simulated chip in this process, served under its name as a serial port:
// what --simulate starts for the window and the command line alike.
class CServedChip {
public:
    ~CServedChip();

    CServedChip(const CServedChip&) = delete;
    CServedChip& operator=(const CServedChip&) = delete;

    // Starts a chip whose EEPROM is kept in imagePath (none for an empty path).
    // Null with *error set when it cannot start.
    static std::unique_ptr<CServedChip> Start(const std::string& imagePath, std::string* error);

    // The path under which the link opens the chip.
    const std::string& PortPath() const;
    // Why a write could not be kept in the image; empty while all went well.
    std::string ImageError() const;
    // Ends the chip's work; later opens of the port fail.
    void Stop();

private:
    CServedChip() = default;

    std::unique_ptr<CSimChip> m_chip;
    std::unique_ptr<CInProcessPortName> m_port; // lives no longer than the chip
};
