/*
 * Checks the answers to the standard HCI commands by calling CStandardCommands directly, with
 * neither a line nor a kernel. A table gives each start-up command the length of its return
 * parameters, and one parameterized test checks the length and header of each answer. Two further
 * tests look at the byte order of the address and at the answer to an unknown command.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/linux/vhci/CStandardCommands.h"
#include "tests/support/CaseName.h"

namespace {

// Most significant byte first, the reverse of the order in which the answer carries it.
const std::uint8_t ADDRESS[CStandardCommands::ADDRESS_SIZE] = {0xC0, 0xFF, 0xEE, 0x12, 0x34, 0x56};

struct Standard {
    const char* name;
    std::uint16_t opcode;
    std::size_t returnParams; // after the status
};
void PrintTo(const Standard& c, std::ostream* os) { *os << c.name; }

class StandardCommandAnswer : public ::testing::TestWithParam<Standard> {};

// The kernel takes a controller up only on answers of the full length;
// a short one leaves it waiting.
TEST_P(StandardCommandAnswer, IsACompleteSuccessOfTheFullLength)
{
    CStandardCommands commands(ADDRESS);
    // The opcode goes low byte first and P is zero: Reset, 0x0C03, is sent as 03 0C 00. Commands
    // that set something are sent without parameters too and must still succeed.
    const std::uint8_t command[] = {static_cast<std::uint8_t>(GetParam().opcode & 0xFF),
                                    static_cast<std::uint8_t>(GetParam().opcode >> 8), 0x00};
    // Room for the largest event: code, L and 255 bytes.
    std::uint8_t event[257] = {};
    // Starts as the opposite of what is expected, so the check passes only if Execute sets it.
    bool known = false;
    const std::size_t length = commands.Execute(command, sizeof command, event, &known);
    EXPECT_TRUE(known);
    // Six bytes come before the return parameters: code, L, packets, two opcode bytes and status.
    // ReadLocalName gives 6 + 248 = 254 bytes, and L, which leaves out the code and itself, is
    // 252.
    ASSERT_EQ(length, 6 + GetParam().returnParams);
    EXPECT_EQ(event[0], 0x0E);
    EXPECT_EQ(event[1], length - 2);
    EXPECT_EQ(event[2], 0x01);
    EXPECT_EQ(event[3], command[0]);
    EXPECT_EQ(event[4], command[1]);
    EXPECT_EQ(event[5], 0x00);
}

INSTANTIATE_TEST_SUITE_P(
    Startup, StandardCommandAnswer,
    ::testing::Values(Standard {"Reset", 0x0C03, 0}, Standard {"ReadLocalFeatures", 0x1003, 8},
                      Standard {"ReadLocalVersion", 0x1001, 8}, Standard {"ReadBdAddr", 0x1009, 6},
                      Standard {"ReadBufferSize", 0x1005, 7}, Standard {"ReadClassOfDevice", 0x0C23, 3},
                      Standard {"ReadLocalName", 0x0C14, 248}, Standard {"ReadVoiceSetting", 0x0C25, 2},
                      Standard {"ReadNumberOfSupportedIac", 0x0C38, 1}, Standard {"ReadCurrentIacLap", 0x0C39, 4},
                      Standard {"SetEventFilter", 0x0C05, 0}, Standard {"WriteConnectionAcceptTimeout", 0x0C16, 0},
                      Standard {"ReadLocalSupportedCommands", 0x1002, 64}, Standard {"SetEventMask", 0x0C01, 0},
                      Standard {"ReadLocalExtendedFeatures", 0x1004, 10}, Standard {"ReadStoredLinkKey", 0x0C0D, 4},
                      Standard {"LeReadBufferSize", 0x2002, 3}, Standard {"LeReadLocalFeatures", 0x2003, 8},
                      Standard {"LeReadSupportedStates", 0x201C, 8}),
    CaseName);

TEST(StandardCommands, ReadBdAddrGivesTheAddressLeastSignificantByteFirst)
{
    CStandardCommands commands(ADDRESS);
    const std::uint8_t command[] = {0x09, 0x10, 0x00};
    std::uint8_t event[257] = {};
    bool known = false;
    commands.Execute(command, sizeof command, event, &known);
    // Bytes 6 to 11 follow the status and hold the address.
    EXPECT_EQ(std::vector<std::uint8_t>(event + 6, event + 12),
              (std::vector<std::uint8_t> {0x56, 0x34, 0x12, 0xEE, 0xFF, 0xC0}));
}

TEST(StandardCommands, AnUnknownCommandIsAnsweredWithStatusUnknown)
{
    CStandardCommands commands(ADDRESS);
    const std::uint8_t command[] = {0x7F, 0x0C, 0x00};
    std::uint8_t event[257] = {};
    bool known = true;
    // An unknown command still gets a whole event, with L = 4 and no return parameters; known goes
    // from true to false.
    EXPECT_EQ(commands.Execute(command, sizeof command, event, &known), 6u);
    EXPECT_FALSE(known);
    EXPECT_EQ(std::vector<std::uint8_t>(event, event + 6),
              (std::vector<std::uint8_t> {0x0E, 0x04, 0x01, 0x7F, 0x0C, 0x01}));
}

} // namespace
