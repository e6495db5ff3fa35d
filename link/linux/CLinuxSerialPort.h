#pragma once

#include "link/CSerialPort.h"

// A serial device (or pseudo-terminal) through termios.
class CLinuxSerialPort : public CSerialPort {
public:
    ~CLinuxSerialPort() override;

    bool Open(const std::string& path) override;
    ConfigureResult Configure(std::uint32_t speed) override;
    void FlushInput() override;
    InputWait WaitForInput(CManualResetEvent& stop) override;
    int ReadAvailable(std::uint8_t* buffer, int capacity) override;
    bool Write(const std::uint8_t* bytes, int length, CManualResetEvent& stop) override;
    void Close() override;
    bool IsOpen() const override;

private:
    int m_fd = -1;
};
