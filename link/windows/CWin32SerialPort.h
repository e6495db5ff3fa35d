#pragma once

#include <atomic>
#include <cstdint>

#include <windows.h>

#include "link/CSerialPort.h"

// A COM port through the Win32 communications functions, with overlapped
// reads and writes that a stop request can interrupt.
class CWin32SerialPort : public CSerialPort {
public:
    // One read asks for at most this many bytes.
    static constexpr DWORD READ_CHUNK = 254;

    CWin32SerialPort();
    ~CWin32SerialPort() override;

    bool Open(const std::string& path) override;
    ConfigureResult Configure(std::uint32_t speed) override;
    bool UseHardwareFlowControl() override;
    void FlushInput() override;
    InputWait WaitForInput(CManualResetEvent& stop) override;
    int ReadAvailable(std::uint8_t* buffer, int capacity) override;
    bool Write(const std::uint8_t* bytes, int length, CManualResetEvent& stop, std::uint32_t timeoutMs) override;
    void Close() override;
    bool IsOpen() const override;

private:
    // True when the port reports a frame error or a break (and clears it).
    bool LineError();
    // Cancels the reader's read, if one is pending, and waits until it is over.
    void EndPendingRead();

    HANDLE m_port = INVALID_HANDLE_VALUE;
    HANDLE m_readEvent = nullptr;
    HANDLE m_writeEvent = nullptr;
    // The reader's own read: started, and once completed its bytes wait in m_chunk.
    OVERLAPPED m_read {};
    bool m_readPending = false;
    std::uint8_t m_chunk[READ_CHUNK] = {};
    // Bytes of the last completed read not yet taken; dropped by FlushInput.
    std::atomic<int> m_waiting {0};
};
