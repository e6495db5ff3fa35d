/*
 * Calls the chip model in memory, with no line and no H4 indicator between. A command goes in as
 * opcode low byte, opcode high byte, P and parameters, and the event that comes back is compared
 * byte for byte. The model's report of an EEPROM change and the time a command takes are checked
 * apart from the answer. Each test builds its own model, so no state passes from one to the next.
 */
#include <gtest/gtest.h>

#include "sim/CChipModel.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The model writes into the caller's buffer and reports a length, so the buffer has to hold the
// largest event; only the reported bytes are returned.
Bytes ExecuteOne(CChipModel& model, const Bytes& command)
{
    std::uint8_t event[CChipModel::MAX_EVENT_SIZE] = {};
    const CChipModel::Result result = model.Execute(command.data(), command.size(), event);
    return Bytes(event, event + result.eventLength);
}

TEST(ChipModel, TornCommandIsRefusedNotOverrun)
{
    CChipModel model;
    // P says 5 parameters, only 1 came.
    EXPECT_EQ(ExecuteOne(model, {0x27, 0xFC, 0x05, 0x00}), (Bytes{0x0E, 0x04, 0x01, 0x27, 0xFC, 0x12}));
    // A single byte holds no whole opcode to echo, so both echo bytes are zero.
    EXPECT_EQ(ExecuteOne(model, {0x29}), (Bytes{0x0E, 0x04, 0x01, 0x00, 0x00, 0x12}));
}

TEST(ChipModel, ReportsWhichCommandsChangeTheEeprom)
{
    struct Case {
        Bytes command;
        bool changes;
    };
    // A good write has P = n + 3, for two address bytes and n itself: one data byte gives 4.
    const Case cases[] = {
        {{0x27, 0xFC, 0x04, 0x00, 0x10, 0x01, 0xAA}, true},
        {{0x27, 0xFC, 0x04, 0x00, 0x10, 0x02, 0xAA}, false}, // refused: P is not n + 3
        {{0x0A, 0xFC, 0x04, 0x00, 0x10, 0x01, 0xAA}, false}, // memory, not EEPROM
        {{0x2B, 0xFC, 0x00}, true},
        {{0x3E, 0xFC, 0x00}, true},
        {{0x29, 0xFC, 0x03, 0x00, 0x10, 0x01}, false},
        {{0x2D, 0xFC, 0x01, 0x08}, false},
    };
    CChipModel model;
    for (const Case& c : cases) {
        std::uint8_t event[CChipModel::MAX_EVENT_SIZE] = {};
        EXPECT_EQ(model.Execute(c.command.data(), c.command.size(), event).eepromChanged, c.changes)
            << "opcode " << std::hex << int(c.command[0]);
    }
}

TEST(ChipModel, OnlyRestoreStepsTwoAndThreeTakeTime)
{
    CChipModel model;
    model.SetRestoreDelayMs(700);
    const Bytes step1 = {0x2C, 0xFC, 0x00}, step2 = {0x2B, 0xFC, 0x00}, step3 = {0x3E, 0xFC, 0x00};
    EXPECT_EQ(model.WorkMs(step1.data(), step1.size()), 0);
    EXPECT_EQ(model.WorkMs(step2.data(), step2.size()), 700);
    EXPECT_EQ(model.WorkMs(step3.data(), step3.size()), 700);
    // A negative delay counts as none.
    model.SetRestoreDelayMs(-5);
    EXPECT_EQ(model.WorkMs(step2.data(), step2.size()), 0);
}

TEST(ChipModel, AnswersTheStandardIdentityCommands)
{
    CChipModel model;
    model.SetEeprom(0, {0xC1, 0xFF, 0xEE, 0x12, 0x34, 0x56, 0x77});
    // Read BD_ADDR: EEPROM bytes 0 to 5, least significant first as the EEPROM keeps them.
    EXPECT_EQ(ExecuteOne(model, {0x09, 0x10, 0x00}),
              (Bytes{0x0E, 0x0A, 0x01, 0x09, 0x10, 0x00, 0xC1, 0xFF, 0xEE, 0x12, 0x34, 0x56}));
    EXPECT_EQ(ExecuteOne(model, {0x01, 0x10, 0x00}),
              (Bytes{0x0E, 0x0C, 0x01, 0x01, 0x10, 0x00, 0x06, 0x00, 0x00, 0x06, 0xFF, 0xFF, 0x00, 0x00}));
    // Any other standard command is unknown to it.
    EXPECT_EQ(ExecuteOne(model, {0x03, 0x10, 0x00}), (Bytes{0x0E, 0x04, 0x01, 0x03, 0x10, 0x01}));
}

TEST(ChipModel, RangesWrapAtTheTop)
{
    CChipModel model;
    // P is 6 for the address, n and three bytes, which land at 0xFFFE, 0xFFFF and 0x0000.
    EXPECT_EQ(ExecuteOne(model, {0x27, 0xFC, 0x06, 0xFF, 0xFE, 0x03, 0x01, 0x02, 0x03}),
              (Bytes{0x0E, 0x04, 0x01, 0x27, 0xFC, 0x00}));
    EXPECT_EQ(model.Eeprom(0xFFFE, 3), (Bytes{0x01, 0x02, 0x03}));
    EXPECT_EQ(model.Eeprom(0x0000, 1), Bytes{0x03});
}

} // namespace
