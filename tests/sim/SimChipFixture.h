/*
 * Gives the line tests a running chip with a raw client already connected, plus short names for
 * opcodes and helpers for expected bytes and times. CChipTest brings the chip up, then SetUp opens
 * the client on its port; a test whose port changes calls Reconnect with the new path.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "sim/CChipModel.h"
#include "sim/CSimChip.h"
#include "tests/sim/CRawClient.h"
#include "tests/support/CChipTest.h"

using Bytes = CRawClient::Bytes;

inline constexpr std::uint16_t OP_READ_MEMORY = CChipModel::OP_READ_MEMORY;
inline constexpr std::uint16_t OP_WRITE_MEMORY = CChipModel::OP_WRITE_MEMORY;
inline constexpr std::uint16_t OP_WRITE_EEPROM = CChipModel::OP_WRITE_EEPROM;
inline constexpr std::uint16_t OP_READ_EEPROM = CChipModel::OP_READ_EEPROM;
inline constexpr std::uint16_t OP_DEFAULTS_STEP1 = CChipModel::OP_DEFAULTS_STEP1;
inline constexpr std::uint16_t OP_DEFAULTS_STEP2 = CChipModel::OP_DEFAULTS_STEP2;
inline constexpr std::uint16_t OP_DEFAULTS_STEP3 = CChipModel::OP_DEFAULTS_STEP3;
inline constexpr std::uint16_t OP_CLEAR_PREPARE = CChipModel::OP_CLEAR_PREPARE;

// address + n must not pass the end of the image; unlike a read by the chip, this does not wrap.
inline Bytes DefaultBytes(std::size_t address, std::size_t n)
{
    const std::vector<std::uint8_t> image = CSimChip::DefaultImage();
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(address),
                 image.begin() + static_cast<std::ptrdiff_t>(address + n));
}

// A started chip and a raw client on its port.
class SimChipTest : public CChipTest {
protected:
    // With no delay the restore steps answer at once; a test of the delay sets its own.
    CSimChip::Options ChipOptions() const override
    {
        CSimChip::Options options = CChipTest::ChipOptions();
        options.restoreDelayMs = 0;
        return options;
    }

    void SetUp() override
    {
        CChipTest::SetUp();
        Reconnect(PortPath());
        ASSERT_TRUE(m_client->IsOpen());
    }

    CRawClient& Client() { return *m_client; }
    void Reconnect(const std::string& path) { m_client = std::make_unique<CRawClient>(path); }

private:
    std::unique_ptr<CRawClient> m_client;
};

// Part milliseconds are cut off, so 119.9 ms counts as 119 and fails a check for 120.
inline long long MsSince(CRawClient::Clock::time_point start, CRawClient::Clock::time_point end)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
}
