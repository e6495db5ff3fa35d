#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "device/CVendorDevice.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CChipTest.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The chip answers a read only after its time-out; that answer then comes in
// while the next read of the same opcode, at another address, waits for its own.
using VendorDeviceStaleAnswer = CChipTest;

TEST_F(VendorDeviceStaleAnswer, ReadNeverTakesTheLateAnswerToAnEarlierReadAsItsOwn)
{
    CSimChip& chip = Chip();
    chip.SetEeprom(0x0000, Bytes(16, 0x11));
    chip.SetEeprom(0x0100, Bytes(16, 0x22));
    SimFault late;
    late.kind = SimFault::Kind::Late;
    late.commandIndex = 0;
    // Half a time-out after the first read gave up: the next read is sent by
    // then, even on a loaded machine, and is still waiting for its answer.
    late.gapMs = static_cast<int>(COMMAND_TIMEOUT_MS * 3 / 2);
    chip.AddFault(late);

    CCapturedOperator op;
    std::uint8_t out[RETURN_PARAMS_CAPACITY] = {};
    {
        CVendorDevice first(LINK_UART, chip.SlavePath(), 115200, op);
        ASSERT_FALSE(first.ReadEeprom(0x0100, 16, out));
    }
    CVendorDevice next(LINK_UART, chip.SlavePath(), 115200, op);
    std::fill(std::begin(out), std::end(out), 0xEE);
    EXPECT_FALSE(next.ReadEeprom(0x0000, 16, out)) << "the answer echoes 0100, not 0000";
    EXPECT_EQ(Bytes(std::begin(out), std::end(out)), Bytes(RETURN_PARAMS_CAPACITY, 0xEE));
    // The chip is answering again.
    ASSERT_TRUE(next.ReadEeprom(0x0000, 16, out));
    EXPECT_EQ(Bytes(out + READ_DATA_SKIP, out + READ_DATA_SKIP + 16), chip.Eeprom(0x0000, 16));
}

} // namespace
