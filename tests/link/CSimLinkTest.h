#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/VendorCommands.h"
#include "link/CUartLink.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CChipTest.h"

// A serial link on the slave side of a simulated chip's pseudo-terminal.
class CSimLinkTest : public CChipTest {
protected:
    using Bytes = std::vector<std::uint8_t>;

    // A read of n EEPROM bytes at address, as the device connection builds it.
    static Bytes ReadCommand(std::uint16_t address, std::uint8_t n)
    {
        return {0x29, 0xFC, 0x03, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), n};
    }

    bool Send(CHciLink& link, const Bytes& command, std::uint32_t timeoutMs = COMMAND_TIMEOUT_MS)
    {
        m_responseLength = 0;
        return link.Send(command.data(), static_cast<int>(command.size()), m_response, &m_responseLength, timeoutMs);
    }

    Bytes Response() const { return Bytes(m_response, m_response + m_responseLength); }

    // The chip's answer to a read of n bytes at address, as the link hands it on.
    Bytes ReadAnswer(std::uint16_t address, std::uint8_t n) const
    {
        Bytes event = {0x0E, static_cast<std::uint8_t>(n + 7), 0x01, 0x29, 0xFC, 0x00,
                       static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), n};
        const Bytes data = m_chip->Eeprom(address, n);
        event.insert(event.end(), data.begin(), data.end());
        return event;
    }

    CCapturedOperator m_op;
    std::uint8_t m_response[RESPONSE_BUFFER_SIZE] = {};
    int m_responseLength = 0;
};
