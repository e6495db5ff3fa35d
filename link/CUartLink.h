#pragma once

#include "link/CHciLink.h"

// The HCI UART transport (H4): a command goes out behind the indicator 0x01;
// an event comes back behind one indicator byte.
class CUartLink : public CHciLink {
public:
    CUartLink(const std::string& portName, std::uint32_t speed, COperator& op, CPacketTrace* trace = nullptr);
    ~CUartLink() override;

    std::int16_t FrameCommand(std::uint8_t* out, const std::uint8_t* command, int length) override;
    bool AssembleEvent(const std::uint8_t* chunk, int length, std::uint8_t* response, int* responseLength,
                       int* used) override;
    void StartEvent() override;

private:
    // The event being assembled: this link's alone, begun afresh with each command.
    bool m_indicatorDropped = false;
    int m_assembled = 0; // event bytes received, also those past the response buffer
};
