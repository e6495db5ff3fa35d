#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "device/CVendorDevice.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CChipTest.h"
#include "tests/support/CaseName.h"

// Why a command failed, as the device connection keeps it, for each fault the
// simulated chip plays on the serial line.
namespace {

struct CauseCase {
    const char* name;
    SimFault::Kind kind;
    std::uint8_t value;
    int dataBytes;
    FailureCause cause;
    int status;
    const char* textHas; // a part of FailureText
};

void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.name; }

class FailureCauses : public CChipTest, public ::testing::WithParamInterface<CauseCase> {
protected:
    CCapturedOperator m_op;
};

TEST_P(FailureCauses, TravelFromTheLinkThroughTheDevice)
{
    const CauseCase& c = GetParam();
    SimFault fault;
    fault.kind = c.kind;
    fault.value = c.value;
    fault.dataBytes = c.dataBytes;
    m_chip->AddFault(fault);
    CVendorDevice device(LINK_UART, PortPath(), 115200, m_op);
    std::uint8_t out[RETURN_PARAMS_CAPACITY];
    EXPECT_FALSE(device.ReadEeprom(0x0040, 0x10, out));
    const CCommandFailure& failure = device.LastFailure();
    EXPECT_EQ(failure.cause, c.cause);
    EXPECT_EQ(failure.status, c.status);
    EXPECT_NE(FailureText(failure).find(c.textHas), std::string::npos) << FailureText(failure);

    // The next command succeeds and leaves no cause behind (a pulled cable leaves a new port).
    if (c.kind == SimFault::Kind::HangUp)
        return;
    ASSERT_TRUE(device.ReadEeprom(0x0040, 0x10, out));
    EXPECT_FALSE(device.LastFailure().Failed());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailureCauses,
    ::testing::Values(
        CauseCase {"NoAnswer", SimFault::Kind::NoAnswer, 0, 0, FailureCause::NoAnswer, -1,
                   "No answer from the chip within 2.0 s. Check the port, the speed, the chip's power and wiring"},
        CauseCase {"UnknownCommand", SimFault::Kind::Status, 0x01, 0, FailureCause::Refused, 0x01,
                   "status 0x01 (Unknown HCI Command)"},
        CauseCase {"Disallowed", SimFault::Kind::Status, 0x0C, 0, FailureCause::Refused, 0x0C,
                   "status 0x0C (Command Disallowed)"},
        CauseCase {"InvalidParameters", SimFault::Kind::Status, 0x12, 0, FailureCause::Refused, 0x12,
                   "status 0x12 (Invalid HCI Command Parameters)"},
        CauseCase {"CutShort", SimFault::Kind::ShortData, 0, 5, FailureCause::BadAnswer, -1,
                   "cut short: 8 of the 19 bytes expected came: 0E 0C 01 29 FC 00 00 40 10"},
        CauseCase {"AnotherCommand", SimFault::Kind::WrongEcho, 0, 0, FailureCause::BadAnswer, -1,
                   "echoing another command (0xFC2A) came: 0E 17 01 2A FC 00"},
        CauseCase {"HangUp", SimFault::Kind::HangUp, 0, 0, FailureCause::LinkLost, -1, "the port went away"}),
    CaseName);

TEST(FailureCauseOpen, AMissingPortNamesItself)
{
    CCapturedOperator op;
    CVendorDevice device(LINK_UART, "/dev/talvik-no-such-port", 115200, op);
    EXPECT_FALSE(device.RestoreDefaultsStep1());
    EXPECT_EQ(device.LastFailure().cause, FailureCause::Open);
    EXPECT_EQ(FailureText(device.LastFailure()),
              "The port could not be opened: /dev/talvik-no-such-port (No such file or directory: no device has this "
              "path)");
}

TEST(FailureCauseNames, AreStableAndNameTheCommonHciErrors)
{
    EXPECT_STREQ(FailureCauseName(FailureCause::NoAnswer), "no-answer");
    EXPECT_STREQ(FailureCauseName(FailureCause::Refused), "refused");
    EXPECT_STREQ(FailureCauseName(FailureCause::BadAnswer), "bad-answer");
    EXPECT_STREQ(FailureCauseName(FailureCause::LinkLost), "link-lost");
    EXPECT_STREQ(FailureCauseName(FailureCause::Open), "open");
    EXPECT_STREQ(HciErrorName(0x03), "Hardware Failure");
    EXPECT_STREQ(HciErrorName(0x11), "Unsupported Feature or Parameter Value");
    EXPECT_STREQ(HciErrorName(0x3A), "Controller Busy");
    EXPECT_STREQ(HciErrorName(0x2B), "");
    EXPECT_EQ(FailureText({FailureCause::Refused, 0xC8}), "The chip refused the command: status 0xC8.");
}

} // namespace
