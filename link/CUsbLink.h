#pragma once

#include <cstdint>
#include <memory>

class COperator;
class CPacketTrace;

// One vendor command at a time to a chip behind the host's Bluetooth driver.
// (Being built; this header fixes the interface the device connection uses.)
class CUsbLink {
public:
    CUsbLink(COperator& op, CPacketTrace* trace = nullptr);
    virtual ~CUsbLink();

    CUsbLink(const CUsbLink&) = delete;
    CUsbLink& operator=(const CUsbLink&) = delete;

    bool Open();
    bool Send(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
              std::uint32_t timeoutMs);
    void Close();

private:
    COperator& m_op;
    CPacketTrace* m_trace;
};
