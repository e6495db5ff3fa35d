/*
 * Checks how CVendorDevice judges an answer from the chip and what it refuses to send.
 * Table-driven cases put a short event head into a full-size buffer and check both the verdict and
 * exactly which return parameters are copied. The remaining tests use a port that does not exist
 * and a captured operator, so an attempt to open the port would show in the messages.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <string>
#include <vector>

#include "device/CVendorDevice.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CaseName.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Opcode 0xFC29, low byte first, then a length of 3 and three parameters. An answer must echo the
// first two bytes.
const Bytes READ_COMMAND = {0x29, 0xFC, 0x03, 0x12, 0x34, 0x10};

struct CompleteCase {
    const char* name;
    Bytes eventHead; // event code, L, packets, echo low, echo high, status
    bool passes;
};

void PrintTo(const CompleteCase& c, std::ostream* os) { *os << c.name; }

class CheckCompleteCases : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(CheckCompleteCases, AnswersAndCopiesOnlyOnSuccess)
{
    const CompleteCase& c = GetParam();
    Bytes event(RESPONSE_BUFFER_SIZE, 0);
    std::copy(c.eventHead.begin(), c.eventHead.end(), event.begin());
    // Each byte after the head holds its own index, so a copy from the wrong offset is noticed.
    for (int i = 6; i < RESPONSE_BUFFER_SIZE; ++i)
        event[i] = static_cast<std::uint8_t>(i);
    // The filler shows bytes written after a refusal or past the end of the parameters.
    Bytes out(RETURN_PARAMS_CAPACITY, 0xEE);

    EXPECT_EQ(CVendorDevice::CheckComplete(event.data(), READ_COMMAND.data(), out.data()), c.passes);
    // L also counts the packets byte, two echo bytes and the status, so 0x17 = 23 leaves 19
    // parameters and 4 leaves none.
    const int copied = c.passes ? event[1] - 4 : 0;
    for (int i = 0; i < RETURN_PARAMS_CAPACITY; ++i)
        EXPECT_EQ(out[i], i < copied ? event[6 + i] : 0xEE) << "return parameter " << i;
    // A caller that wants no parameters may pass null and gets the same verdict.
    EXPECT_EQ(CVendorDevice::CheckComplete(event.data(), READ_COMMAND.data(), nullptr), c.passes);
}

// The event code itself is not judged, so 0x0F passes. With L = 3 the answer is refused although
// the buffer has a zero where the status would be.
INSTANTIATE_TEST_SUITE_P(
    Events, CheckCompleteCases,
    ::testing::Values(CompleteCase {"ReadAnswer", {0x0E, 0x17, 0x01, 0x29, 0xFC, 0x00}, true},
                      CompleteCase {"OtherEventCode", {0x0F, 0x17, 0x01, 0x29, 0xFC, 0x00}, true},
                      CompleteCase {"StatusOnly", {0x0E, 0x04, 0x01, 0x29, 0xFC, 0x00}, true},
                      CompleteCase {"NonZeroStatus", {0x0E, 0x17, 0x01, 0x29, 0xFC, 0x01}, false},
                      CompleteCase {"OtherOpcodeLow", {0x0E, 0x17, 0x01, 0x27, 0xFC, 0x00}, false},
                      CompleteCase {"OtherOpcodeHigh", {0x0E, 0x17, 0x01, 0x29, 0xFD, 0x00}, false},
                      CompleteCase {"NoRoomForStatus", {0x0E, 0x03, 0x01, 0x29, 0xFC, 0x00}, false},
                      CompleteCase {"NoParameters", {0x0E, 0x00, 0x01, 0x29, 0xFC, 0x00}, false},
                      CompleteCase {"LongerThanTheBuffer", {0x0E, 0xFF, 0x01, 0x29, 0xFC, 0x00}, false}),
    CaseName);

TEST(VendorDeviceInput, WriteTooLongForItsLengthByteSendsNothing)
{
    CCapturedOperator op;
    CVendorDevice device(LINK_UART, "/dev/talvik-no-such-port", 115200, op);
    const Bytes data(255, 0x11);
    // 253 fits in a byte by itself; the parameters sent along with the data take the length past
    // 255.
    EXPECT_FALSE(device.WriteEeprom(0, 253, data.data()));
    EXPECT_FALSE(device.WriteMemory(0, 255, data.data()));
    // Not even an attempt to open the port.
    EXPECT_TRUE(op.Texts().empty());
}

class UsbKinds : public ::testing::TestWithParam<LinkKind> {};

// Every kind but LINK_UART is a USB connection, which the serial port never sees.
TEST_P(UsbKinds, NeverTouchTheSerialPort)
{
    CCapturedOperator op;
    CVendorDevice device(GetParam(), "/dev/talvik-no-such-port", 115200, op);
    std::uint8_t out[RETURN_PARAMS_CAPACITY];
    // The read must fail, and messages are allowed as long as none names the serial port.
    EXPECT_FALSE(device.ReadEeprom(0, 16, out));
    for (const auto& text : op.Texts())
        EXPECT_EQ(text.find("/dev/talvik-no-such-port"), std::string::npos) << text;
}

// The two cast values stand for kinds other than the named ones, which must not fall back to the
// serial port.
INSTANTIATE_TEST_SUITE_P(Kinds, UsbKinds, ::testing::Values(LINK_USB, LinkKind {2}, LinkKind {0xFF}));

} // namespace
