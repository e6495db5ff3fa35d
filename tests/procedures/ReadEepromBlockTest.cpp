/*
 * Checks a block read from address 0 of the simulated chip into a caller's buffer. Each test loads
 * a known image, runs the read through the fixture's context, then compares the command log, the
 * bar and the buffer with what the length calls for. Buffers are filled with 0xEE beforehand
 * wherever untouched bytes matter. Faults have to be added before the read starts, because they
 * name the command they strike.
 */
#include <gmock/gmock.h>

#include "procedures/ReadEepromBlock.h"
#include "tests/procedures/CProcedureTest.h"
#include "tests/support/CaseName.h"

using ::testing::ElementsAreArray;

namespace {

class ReadEepromBlockTest : public CProcedureTest, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Sizes, ReadEepromBlockTest, ::testing::Values(0, 1, 128, 129, 1024, 65536),
                         [](const auto& info) { return "N" + std::to_string(info.param); });

TEST_P(ReadEepromBlockTest, ReadsInChunksOf128AndMovesTheBar)
{
    const int n = GetParam();
    const Bytes image = PatternImage(CSimChip::EEPROM_SIZE);
    m_chip->SetEeprom(0, image);

    // The extra byte keeps 0xEE unless the read runs past its end; it also gives the size 0 case a
    // real buffer.
    Bytes destination(static_cast<std::size_t>(n) + 1, 0xEE);
    EXPECT_TRUE(ReadEepromBlock(Context(), destination.data(), n));

    std::vector<Bytes> commands;
    // The bar is put at 0 before the first command. For n = 129 the loop adds reads of 128 bytes
    // at 0 and 1 byte at 128, so the positions are 0, 128, 129.
    std::vector<int> positions = {0};
    for (int address = 0; address < n; address += 128) {
        const int chunk = std::min(128, n - address);
        commands.push_back(ReadCommand(0x29, static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(chunk)));
        positions.push_back(address + chunk);
    }
    EXPECT_THAT(m_chip->Commands(), ElementsAreArray(commands));
    EXPECT_EQ(m_progress.Low(), 0);
    EXPECT_EQ(m_progress.High(), n);
    EXPECT_THAT(m_progress.Positions(), ElementsAreArray(positions));
    EXPECT_TRUE(std::equal(destination.begin(), destination.begin() + n, image.begin()));
    EXPECT_EQ(destination[static_cast<std::size_t>(n)], 0xEE);
    EXPECT_TRUE(m_op.Messages().empty());
}

class ReadEepromBlockFailure : public CProcedureTest, public ::testing::WithParamInterface<CFaultCase> {};

// Command indexes count from 0, so index 2 is the third read and two whole chunks, 256 bytes,
// precede it.
INSTANTIATE_TEST_SUITE_P(Faults, ReadEepromBlockFailure,
                         ::testing::Values(CFaultCase{"NonZeroStatus", SimFault::Kind::Status, 2},
                                           CFaultCase{"FewerDataBytes", SimFault::Kind::ShortData, 2, 100},
                                           CFaultCase{"HangUp", SimFault::Kind::HangUp, 2}),
                         CaseName);

TEST_P(ReadEepromBlockFailure, ThirdCommandFailingStopsAt256)
{
    const Bytes image = PatternImage(1024);
    m_chip->SetEeprom(0, image);
    m_chip->AddFault(FaultOf(GetParam()));

    Bytes destination(1024, 0xEE);
    EXPECT_FALSE(ReadEepromBlock(Context(), destination.data(), 1024));
    EXPECT_EQ(m_chip->CommandCount(), 3u);
    EXPECT_EQ(m_progress.Pos(), 256);
    EXPECT_TRUE(std::equal(destination.begin(), destination.begin() + 256, image.begin()));
    // Nothing of the failed chunk reaches the buffer, not even from an answer that was merely
    // short.
    EXPECT_TRUE(std::all_of(destination.begin() + 256, destination.end(), [](std::uint8_t b) { return b == 0xEE; }));
    // It reports nothing itself; only a link may have spoken.
    for (const auto& m : m_op.Messages())
        EXPECT_EQ(m.kind, MessageKind::Warning);
}

using ReadEepromBlockLimits = CProcedureTest;

TEST_F(ReadEepromBlockLimits, RefusesSizesBeyondTheAddressRange)
{
    // 65536 bytes end exactly at the last 16-bit address, 0xFFFF; one more has no address.
    Bytes destination(65537);
    EXPECT_FALSE(ReadEepromBlock(Context(), destination.data(), 65537));
    EXPECT_FALSE(ReadEepromBlock(Context(), destination.data(), -1));
    EXPECT_EQ(m_chip->CommandCount(), 0u);
}

} // namespace
