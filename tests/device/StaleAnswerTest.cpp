// An answer is taken only by the command it belongs to, also across
// connections: through the serial link on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "device/CVendorDevice.h"
#include "link/CUartLink.h"
#include "link/HciPacket.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CaseName.h"
#include "tests/support/CChipTest.h"
#include "tests/support/RepeatCases.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class StaleAnswer : public CChipTest {
protected:
    SimFault Fault(SimFault::Kind kind, int commandIndex, int gapMs = 0)
    {
        SimFault fault;
        fault.kind = kind;
        fault.commandIndex = commandIndex;
        fault.gapMs = gapMs;
        return fault;
    }

    CCapturedOperator m_op;
};

// A script retries after a time-out: the late answer to the first write comes
// in after the second run began, and the chip refuses the second write.
TEST_F(StaleAnswer, ARefusedWriteIsNotConfirmedByTheLateAnswerToAnEarlierOne)
{
    Chip().SetEeprom(0x0010, Bytes {0x77});
    // The late answer lands in the middle of the next connection's wait for
    // its in-step answer, not at its end, so neither side's lag on a loaded
    // machine moves it past that wait.
    Chip().AddFault(Fault(SimFault::Kind::Late, 0, static_cast<int>(COMMAND_TIMEOUT_MS + SYNC_TIMEOUT_MS / 2)));
    Chip().AddFault(Fault(SimFault::Kind::Status, 1));
    const std::uint8_t first = 0xAA;
    const std::uint8_t second = 0x55;
    {
        CVendorDevice run(LINK_UART, PortPath(), 115200, m_op);
        EXPECT_FALSE(run.WriteEeprom(0x0000, 1, &first));
    }
    CVendorDevice next(LINK_UART, PortPath(), 115200, m_op);
    EXPECT_FALSE(next.WriteEeprom(0x0010, 1, &second)) << "the chip refused it";
    EXPECT_EQ(Chip().Eeprom(0x0010, 1), Bytes {0x77});
    EXPECT_EQ(Chip().Eeprom(0x0000, 1), Bytes {first}) << "the chip did store the first";
}

// The chip sends each answer a second time, just before its next answer.
class StaleAnswerRepeats : public StaleAnswer, public ::testing::WithParamInterface<CRepeatCase> {
protected:
    // Every answer sent twice, the case's write refused, three bytes at 0x0100 to write.
    void ArmRepeats()
    {
        SimFault twice = Fault(SimFault::Kind::Twice, -1, GetParam().gapMs);
        twice.times = -1;
        Chip().AddFault(twice);
        Chip().AddFault(Fault(SimFault::Kind::Status, GetParam().refused));
        Chip().SetEeprom(0x0100, Bytes(3, 0x77));
    }
};

TEST_P(StaleAnswerRepeats, DoNotConfirmARefusedWrite)
{
    ArmRepeats();
    CVendorDevice device(LINK_UART, PortPath(), 115200, m_op);
    const Bytes data = {0x01, 0x02, 0x03};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(device.WriteEeprom(static_cast<std::uint16_t>(0x0100 + i), 1, &data[static_cast<std::size_t>(i)]),
                  i != GetParam().refused)
            << "write " << i;
    Bytes expected = data;
    expected[static_cast<std::size_t>(GetParam().refused)] = 0x77;
    EXPECT_EQ(Chip().Eeprom(0x0100, 3), expected);
}

// Where the caller reads the range back, the writes go unconfirmed: a refused
// write may then pass for done, but the read-back, never fooled by a repeat,
// shows the chip's bytes and so the refusal.
TEST_P(StaleAnswerRepeats, UnconfirmedLeaveARefusedWriteToTheReadBack)
{
    ArmRepeats();
    CVendorDevice device(LINK_UART, PortPath(), 115200, m_op);
    device.ConfirmRepeatedAnswers(false);
    const Bytes data = {0x01, 0x02, 0x03};
    for (int i = 0; i < 3; ++i)
        device.WriteEeprom(static_cast<std::uint16_t>(0x0100 + i), 1, &data[static_cast<std::size_t>(i)]);
    Bytes expected = data;
    expected[static_cast<std::size_t>(GetParam().refused)] = 0x77;
    std::uint8_t out[RETURN_PARAMS_CAPACITY] = {};
    ASSERT_TRUE(device.ReadEeprom(0x0100, 3, out));
    EXPECT_EQ(Bytes(out + READ_DATA_SKIP, out + READ_DATA_SKIP + 3), expected);
    EXPECT_NE(expected, data);
}

INSTANTIATE_TEST_SUITE_P(Timing, StaleAnswerRepeats, RepeatCases(), CaseName);

// A read times out; its answer comes in while the next read, of another range, waits.
TEST_F(StaleAnswer, AReadPassesOverTheLateAnswerToAnEarlierReadAndTakesItsOwn)
{
    Chip().SetEeprom(0x0000, Bytes(16, 0x11));
    Chip().SetEeprom(0x0100, Bytes(16, 0x22));
    Chip().AddFault(Fault(SimFault::Kind::Late, 0, static_cast<int>(COMMAND_TIMEOUT_MS * 3 / 2)));
    std::uint8_t out[RETURN_PARAMS_CAPACITY] = {};
    {
        CVendorDevice first(LINK_UART, PortPath(), 115200, m_op);
        ASSERT_FALSE(first.ReadEeprom(0x0100, 16, out));
    }
    CVendorDevice next(LINK_UART, PortPath(), 115200, m_op);
    ASSERT_TRUE(next.ReadEeprom(0x0000, 16, out));
    EXPECT_EQ(Bytes(out + READ_DATA_SKIP, out + READ_DATA_SKIP + 16), Bytes(16, 0x11));
}

// The late answer of the read before comes in ahead of the read's own, on the same line.
TEST_F(StaleAnswer, AReadPassesOverAnAnswerEchoingTheRangeOfAnEarlierRead)
{
    Chip().SetEeprom(0x0100, Bytes(4, 0x22));
    Chip().SetEeprom(0x0200, Bytes {0x31, 0x32, 0x33, 0x34});
    SimFault stale = Fault(SimFault::Kind::Garbage, 1);
    stale.garbage = {0x04, 0x0E, 0x0B, 0x01, 0x29, 0xFC, 0x00, 0x01, 0x00, 0x04, 0x22, 0x22, 0x22, 0x22};
    Chip().AddFault(stale);
    CVendorDevice device(LINK_UART, PortPath(), 115200, m_op);
    std::uint8_t out[RETURN_PARAMS_CAPACITY] = {};
    ASSERT_TRUE(device.ReadEeprom(0x0100, 4, out));
    ASSERT_TRUE(device.ReadEeprom(0x0200, 4, out));
    EXPECT_EQ(Bytes(out + READ_DATA_SKIP, out + READ_DATA_SKIP + 4), (Bytes {0x31, 0x32, 0x33, 0x34}));
}

// The three bytes ahead of a read's data are not compared with what was
// asked for: chips that echo them otherwise read as well as the simulated one.
struct EchoCase {
    const char* name;
    int rangeEcho; // the RangeEcho fault's value; -1: the chip echoes the range as asked
};
void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }

class ReadEchoes : public StaleAnswer, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(ReadEchoes, AreTakenWhateverTheyHold)
{
    Bytes image(0x400);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    Chip().SetEeprom(0, image);
    if (GetParam().rangeEcho >= 0) {
        SimFault echo = Fault(SimFault::Kind::RangeEcho, -1);
        echo.times = -1;
        echo.value = static_cast<std::uint8_t>(GetParam().rangeEcho);
        Chip().AddFault(echo);
    }
    CVendorDevice device(LINK_UART, PortPath(), 115200, m_op);
    std::uint8_t out[RETURN_PARAMS_CAPACITY] = {};
    for (std::uint16_t address = 0; address < 0x400; address += 0x80) {
        ASSERT_TRUE(device.ReadEeprom(address, 0x80, out)) << "at " << address;
        EXPECT_EQ(Bytes(out + READ_DATA_SKIP, out + READ_DATA_SKIP + 0x80),
                  Bytes(image.begin() + address, image.begin() + address + 0x80));
    }
    EXPECT_TRUE(m_op.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, ReadEchoes,
                         ::testing::Values(EchoCase {"TheRangeAsAsked", -1}, EchoCase {"ThreeZeros", 0},
                                           EchoCase {"TheAddressLowByteFirst", 1}),
                         CaseName);

// Which events answer a command, as the USB link takes them too.
struct EventCase {
    const char* name;
    Bytes event;       // on the line in the same write as the chip's own answer
    bool behind;       // behind it (the later of two answers is the command's), else ahead of it
    bool theChipsOwn;  // whether the answer handed on is the chip's own
};
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class StaleAnswerEvents : public StaleAnswer, public ::testing::WithParamInterface<EventCase> {};

TEST_P(StaleAnswerEvents, AreTakenByTheOneRule)
{
    SimFault ahead = Fault(SimFault::Kind::Garbage, 0);
    ahead.garbage = GetParam().event;
    ahead.garbageOffset = GetParam().behind ? 1000 : -1;
    Chip().AddFault(ahead);
    CUartLink link(PortPath(), 115200, m_op);
    const Bytes command = {0x29, 0xFC, 0x03, 0x00, 0x00, 0x04};
    std::uint8_t response[RESPONSE_BUFFER_SIZE] = {};
    int length = 0;
    // A time-out far above the test's own length shows an answer taken at once.
    ASSERT_TRUE(link.Send(command.data(), static_cast<int>(command.size()), response, &length, 600000));
    EXPECT_EQ(response[0] == 0x0E && length == 2 + 11, GetParam().theChipsOwn);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, StaleAnswerEvents,
    ::testing::Values(
        // Another event code whose bytes 3 to 5 match is this command's answer.
        EventCase {"OtherCodeWithTheEcho", {0x04, 0x05, 0x04, 0x00, 0x29, 0xFC, 0x00}, true, false},
        // A Command Status that refuses the command answers it: no Command Complete follows.
        EventCase {"RefusingStatus", {0x04, 0x0F, 0x04, 0x01, 0x01, 0x29, 0xFC}, true, false},
        // One that took it: the Command Complete after it is the answer.
        EventCase {"PendingStatus", {0x04, 0x0F, 0x04, 0x00, 0x01, 0x29, 0xFC}, false, true},
        EventCase {"PendingStatusBehind", {0x04, 0x0F, 0x04, 0x00, 0x01, 0x29, 0xFC}, true, true},
        // Another program's or command's events are passed over.
        EventCase {"OtherOpcodeBehind", {0x04, 0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00}, true, true},
        EventCase {"StatusForAnotherOpcode", {0x04, 0x0F, 0x04, 0x01, 0x01, 0x27, 0xFC}, false, true}),
    CaseName);

} // namespace
