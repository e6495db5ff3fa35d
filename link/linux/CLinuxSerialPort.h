#pragma once

#include "link/CSerialPort.h"
#include "link/linux/SetSerialSpeed.h"

// A serial device (or pseudo-terminal) through termios. While it is held, a
// driver that has the setting runs in low latency; at close the port gets its
// line settings and latency back.
class CLinuxSerialPort : public CSerialPort {
public:
    ~CLinuxSerialPort() override;

    bool Open(const std::string& path) override;
    std::string OpenFailureReason() const override { return m_openFailure; }
    ConfigureResult Configure(std::uint32_t speed) override;
    bool UseHardwareFlowControl() override;
    void FlushInput() override;
    InputWait WaitForInput(CManualResetEvent& stop) override;
    bool WatchesHangUp() const override { return true; }
    InputWait WaitForHangUp(CManualResetEvent& stop) override;
    InputWait WaitForInputFor(CManualResetEvent& stop, std::uint32_t timeoutMs) override;
    int ReadAvailable(std::uint8_t* buffer, int capacity) override;
    bool Write(const std::uint8_t* bytes, int length, CManualResetEvent& stop, std::uint32_t timeoutMs) override;
    void Close() override;
    bool IsOpen() const override;

private:
    int m_fd = -1;
    // What Close gives back: the line as found, and the driver's latency.
    CSavedLine m_savedLine;
    bool m_lowLatencyTurnedOn = false;
    std::string m_openFailure;
};
