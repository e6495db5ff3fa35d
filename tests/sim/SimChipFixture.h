#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "sim/CChipModel.h"
#include "sim/CSimChip.h"
#include "tests/sim/CRawClient.h"

using Bytes = CRawClient::Bytes;

inline constexpr std::uint16_t OP_READ_MEMORY = CChipModel::OP_READ_MEMORY;
inline constexpr std::uint16_t OP_WRITE_MEMORY = CChipModel::OP_WRITE_MEMORY;
inline constexpr std::uint16_t OP_WRITE_EEPROM = CChipModel::OP_WRITE_EEPROM;
inline constexpr std::uint16_t OP_READ_EEPROM = CChipModel::OP_READ_EEPROM;
inline constexpr std::uint16_t OP_DEFAULTS_STEP1 = CChipModel::OP_DEFAULTS_STEP1;
inline constexpr std::uint16_t OP_DEFAULTS_STEP2 = CChipModel::OP_DEFAULTS_STEP2;
inline constexpr std::uint16_t OP_DEFAULTS_STEP3 = CChipModel::OP_DEFAULTS_STEP3;
inline constexpr std::uint16_t OP_CLEAR_PREPARE = CChipModel::OP_CLEAR_PREPARE;

inline Bytes DefaultBytes(std::size_t address, std::size_t n)
{
    const std::vector<std::uint8_t> image = CSimChip::DefaultImage();
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(address),
                 image.begin() + static_cast<std::ptrdiff_t>(address + n));
}

// A started chip and a raw client on its port.
class SimChipTest : public ::testing::Test {
protected:
    void StartChip(CSimChip::Options options = {})
    {
        m_chip = std::make_unique<CSimChip>(options);
        std::string error;
        ASSERT_TRUE(m_chip->Start(&error)) << error;
        m_client = std::make_unique<CRawClient>(m_chip->SlavePath());
        ASSERT_TRUE(m_client->IsOpen());
    }

    void SetUp() override
    {
        CSimChip::Options options;
        options.restoreDelayMs = 0;
        StartChip(options);
    }

    CSimChip& Chip() { return *m_chip; }
    CRawClient& Client() { return *m_client; }
    void Reconnect(const std::string& path) { m_client = std::make_unique<CRawClient>(path); }

private:
    std::unique_ptr<CSimChip> m_chip;
    std::unique_ptr<CRawClient> m_client;
};

inline long long MsSince(CRawClient::Clock::time_point start, CRawClient::Clock::time_point end)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
}
