#pragma once

#include <memory>

#include "link/CManualResetEvent.h"
#include "link/CSerialPort.h"

class CInProcessLine;
class CSimChip;

// The tool's end of a simulated chip's in-process line, as a serial port: one
// holder at a time, a speed that paces the answers, and a hang-up that the
// reader sees as a failed port, as on a real line.
class CSimulatedPort : public CSerialPort {
public:
    explicit CSimulatedPort(CInProcessLine& line);
    ~CSimulatedPort() override;

    bool Open(const std::string& path) override;
    ConfigureResult Configure(std::uint32_t speed) override;
    void FlushInput() override;
    InputWait WaitForInput(CManualResetEvent& stop) override;
    int ReadAvailable(std::uint8_t* buffer, int capacity) override;
    bool Write(const std::uint8_t* bytes, int length, CManualResetEvent& stop, std::uint32_t timeoutMs) override;
    void Close() override;
    bool IsOpen() const override;

private:
    CInProcessLine& m_line;
    bool m_open = false;
    // Set by the chip's thread when bytes come or the line is pulled.
    CManualResetEvent m_input;
};

// Makes an in-process chip's name a port the link opens, while this lives.
// The chip must outlive it.
std::unique_ptr<CInProcessPortName> ServeAsPort(CSimChip& chip);
