/*
 * Runs CVendorDevice over the UART link against the simulated chip that CChipTest provides, and
 * checks both ends of the exchange. The fixture opens the device on the chip's port; a test then
 * fills the chip's memories or arms a fault, issues an operation, and looks at the commands the
 * chip received, the bytes handed back and the texts shown to the operator. Faults and memory
 * contents must be in place before the operation that is to meet them. The last two tests leave
 * the fixture's connection aside: one counts threads and descriptors around short-lived
 * connections, the other opens a port that does not exist.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/CVendorDevice.h"
#include "tests/support/ProcessCounts.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CChipTest.h"
#include "tests/support/CaseName.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Members are destroyed in reverse order, so m_device goes before m_op, which was handed to its
// constructor. Keep that order when adding members.
class VendorDevice : public CChipTest {
protected:
    void SetUp() override
    {
        // The base's set-up comes first, because PortPath() is asked for right after it.
        CChipTest::SetUp();
        m_device = std::make_unique<CVendorDevice>(LINK_UART, PortPath(), 115200, m_op);
    }

    // Arms one fault on the chip, to be called before the command it should hit. dataBytes matters
    // to the ShortData cases; value is 0x0F for an EventCode fault and 0x01 for the other kinds,
    // which gives the Status cases their non-zero status.
    void Fault(SimFault::Kind kind, int dataBytes = 0)
    {
        SimFault fault;
        fault.kind = kind;
        fault.dataBytes = dataBytes;
        fault.value = kind == SimFault::Kind::EventCode ? 0x0F : 0x01;
        m_chip->AddFault(fault);
    }

    CCapturedOperator m_op;
    std::unique_ptr<CVendorDevice> m_device;
};

// Gives n rising bytes starting at from: Counting(16, 0x40) is 0x40 to 0x4F. The cast wraps past
// 0xFF, which no call here reaches; Counting(252, 3) ends at 254.
Bytes Counting(int n, int from = 0)
{
    Bytes bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back(static_cast<std::uint8_t>(from + i));
    return bytes;
}

// head is taken by value, so a braced command header can be passed straight in and a caller's own
// vector stays unchanged.
Bytes Cat(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// wire holds the opcode low byte first, then the count of parameter bytes, then the parameters. A
// read of 0x10 bytes at 0x1234 is 29 FC 03 12 34 10: opcode 0xFC29, three parameters, and the
// address high byte first.
struct OperationCase {
    const char* name;
    std::function<bool(CVendorDevice&)> run;
    Bytes wire; // the command as the chip receives it
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the object's bytes.
void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

// At namespace scope, so the lambdas in the case table can use them without a capture.
const Bytes DATA16 = Counting(16, 0x40);
const Bytes DATA128 = Counting(128);
const Bytes DATA252 = Counting(252, 3);

// Takes the data of the read cases below. Operations does not look at its contents; other tests
// check what a read hands back.
std::uint8_t g_out[RETURN_PARAMS_CAPACITY];

class Operations : public VendorDevice, public ::testing::WithParamInterface<OperationCase> {};

// Commands() is compared with a list of exactly one entry, so a repeated or additional vendor
// command fails the case as surely as a wrong byte does.
TEST_P(Operations, SendTheirCommandByteForByteAndSucceed)
{
    EXPECT_TRUE(GetParam().run(*m_device));
    EXPECT_EQ(m_chip->Commands(), std::vector<Bytes> {GetParam().wire});
    EXPECT_TRUE(m_op.Texts().empty());
}

// A write's count byte is the data length plus three for address and length: 16 bytes give 0x13,
// 128 give 0x83, and 252 give 0xFF, the most one byte can hold. The 13000 passed to steps 2 and 3
// does not travel to the chip, as their count of 0 shows.
INSTANTIATE_TEST_SUITE_P(
    Commands, Operations,
    ::testing::Values(
        OperationCase {"ReadEeprom", [](CVendorDevice& d) { return d.ReadEeprom(0x1234, 0x10, g_out); },
                       {0x29, 0xFC, 0x03, 0x12, 0x34, 0x10}},
        OperationCase {"ReadMemory", [](CVendorDevice& d) { return d.ReadMemory(0xA0B1, 0x80, g_out); },
                       {0x09, 0xFC, 0x03, 0xA0, 0xB1, 0x80}},
        OperationCase {"WriteEeprom", [](CVendorDevice& d) { return d.WriteEeprom(0x000B, 16, DATA16.data()); },
                       Cat({0x27, 0xFC, 0x13, 0x00, 0x0B, 0x10}, DATA16)},
        OperationCase {"WriteEepromEmpty", [](CVendorDevice& d) { return d.WriteEeprom(0x0100, 0, nullptr); },
                       {0x27, 0xFC, 0x03, 0x01, 0x00, 0x00}},
        OperationCase {"WriteEeprom128", [](CVendorDevice& d) { return d.WriteEeprom(0x0200, 128, DATA128.data()); },
                       Cat({0x27, 0xFC, 0x83, 0x02, 0x00, 0x80}, DATA128)},
        OperationCase {"WriteEepromLargest", [](CVendorDevice& d) { return d.WriteEeprom(0x0300, 252, DATA252.data()); },
                       Cat({0x27, 0xFC, 0xFF, 0x03, 0x00, 0xFC}, DATA252)},
        OperationCase {"WriteMemory", [](CVendorDevice& d) { return d.WriteMemory(0x8000, 128, DATA128.data()); },
                       Cat({0x0A, 0xFC, 0x83, 0x80, 0x00, 0x80}, DATA128)},
        OperationCase {"RestoreDefaultsStep1", [](CVendorDevice& d) { return d.RestoreDefaultsStep1(); },
                       {0x2C, 0xFC, 0x00}},
        OperationCase {"RestoreDefaultsStep2", [](CVendorDevice& d) { return d.RestoreDefaultsStep2(13000); },
                       {0x2B, 0xFC, 0x00}},
        OperationCase {"RestoreDefaultsStep3", [](CVendorDevice& d) { return d.RestoreDefaultsStep3(13000); },
                       {0x3E, 0xFC, 0x00}},
        OperationCase {"PrepareClear", [](CVendorDevice& d) { return d.PrepareClear(8); }, {0x2D, 0xFC, 0x01, 0x08}}),
    CaseName);

// The EEPROM gets the bytes 0x11 to 0x90 and the memory the same bytes reversed. Both reads share
// one buffer, so a memory read that left the EEPROM's data standing, or asked the wrong store,
// would not match.
TEST_F(VendorDevice, ReadsHandBackTheChipsBytesBehindThreeEchoBytes)
{
    const Bytes data = Counting(0x80, 0x11);
    m_chip->SetEeprom(0x1234, data);
    m_chip->SetMemory(0x0040, Bytes(data.rbegin(), data.rend()));
    Bytes out(RETURN_PARAMS_CAPACITY, 0xEE);
    ASSERT_TRUE(m_device->ReadEeprom(0x1234, 0x80, out.data()));
    EXPECT_EQ(Bytes(out.begin() + READ_DATA_SKIP, out.begin() + READ_DATA_SKIP + 0x80), data);
    ASSERT_TRUE(m_device->ReadMemory(0x0040, 0x80, out.data()));
    EXPECT_EQ(Bytes(out.begin() + READ_DATA_SKIP, out.begin() + READ_DATA_SKIP + 0x80), Bytes(data.rbegin(), data.rend()));
}

// Complements the byte-for-byte cases: those show what is sent, this shows that the chip stores it
// at the address given, in the right one of its two stores.
TEST_F(VendorDevice, WritesReachTheChip)
{
    ASSERT_TRUE(m_device->WriteEeprom(0x0400, 128, DATA128.data()));
    ASSERT_TRUE(m_device->WriteMemory(0x0010, 16, DATA16.data()));
    EXPECT_EQ(m_chip->Eeprom(0x0400, 128), DATA128);
    EXPECT_EQ(m_chip->Memory(0x0010, 16), DATA16);
}

// dataBytes counts for the ShortData rows: the test asks for 16 bytes, so 15 is one too few and 0
// is an answer with no data.
struct FailedReadCase {
    const char* name;
    SimFault::Kind kind;
    int dataBytes;
};

void PrintTo(const FailedReadCase& c, std::ostream* os) { *os << c.name; }

class FailedReads : public VendorDevice, public ::testing::WithParamInterface<FailedReadCase> {};

// The caller's buffer is left as it was: no caller takes bytes the chip did not send.
TEST_P(FailedReads, AnswerFalseAndLeaveTheBufferAlone)
{
    Fault(GetParam().kind, GetParam().dataBytes);
    Bytes out(RETURN_PARAMS_CAPACITY, 0xEE);
    EXPECT_FALSE(m_device->ReadEeprom(0, 0x10, out.data()));
    // The whole buffer is compared, so writing even the echo bytes ahead of the data would fail.
    EXPECT_EQ(out, Bytes(RETURN_PARAMS_CAPACITY, 0xEE));
    // The connection goes on: the next read succeeds.
    EXPECT_TRUE(m_device->ReadEeprom(0, 0x10, out.data()));
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedReads,
                         ::testing::Values(FailedReadCase {"NonZeroStatus", SimFault::Kind::Status, 0},
                                           FailedReadCase {"ShortData", SimFault::Kind::ShortData, 15},
                                           FailedReadCase {"NoData", SimFault::Kind::ShortData, 0}),
                         CaseName);

TEST_F(VendorDevice, StandardIdentityCommandsHandBackTheirReturnParameters)
{
    // The first six EEPROM bytes are the address the chip reports, as the check on address below
    // shows. Both buffers are two bytes longer than the answer, and their 0xEE tails reveal a
    // write past its end.
    m_chip->SetEeprom(0, {0xC1, 0xFF, 0xEE, 0x12, 0x34, 0x56});
    Bytes version(LOCAL_VERSION_SIZE + 2, 0xEE);
    Bytes address(BD_ADDR_SIZE + 2, 0xEE);
    ASSERT_TRUE(m_device->ReadLocalVersion(version.data()));
    ASSERT_TRUE(m_device->ReadBdAddr(address.data()));
    // Only the bytes the command defines are written.
    EXPECT_EQ(version, (Bytes{0x06, 0x00, 0x00, 0x06, 0xFF, 0xFF, 0x00, 0x00, 0xEE, 0xEE}));
    EXPECT_EQ(address, (Bytes{0xC1, 0xFF, 0xEE, 0x12, 0x34, 0x56, 0xEE, 0xEE}));
    const std::vector<Bytes> sent = m_chip->StandardCommands();
    ASSERT_FALSE(sent.empty());
    // Opcode 0x1009, Read BD_ADDR, low byte first and without parameters. Only the last entry is
    // compared, since ReadLocalVersion has sent its own command before it.
    EXPECT_EQ(sent.back(), (Bytes{0x09, 0x10, 0x00}));
    // Standard commands are listed apart from the vendor ones, so Commands() stays empty here.
    EXPECT_TRUE(m_chip->Commands().empty());
}

TEST_F(VendorDevice, WriteWithFailedStatusAnswersFalse)
{
    Fault(SimFault::Kind::Status);
    EXPECT_FALSE(m_device->WriteEeprom(0, 16, DATA16.data()));
}

// The answer carries event code 0x0F, yet it is taken because it echoes the command; a check on
// the code alone would turn this read into a failure.
TEST_F(VendorDevice, AnotherEventCodeWithAMatchingEchoIsAccepted)
{
    Fault(SimFault::Kind::EventCode);
    Bytes out(RETURN_PARAMS_CAPACITY, 0xEE);
    EXPECT_TRUE(m_device->ReadEeprom(0, 0x10, out.data()));
}

TEST_F(VendorDevice, DeletingTheConnectionLeavesNoThreadAndNoDescriptor)
{
    // The fixture's own connection has to go before the baseline is taken, or its thread and
    // descriptors would be counted in.
    m_device.reset();
    const int threads = SteadyValue(ThreadCount);
    const int descriptors = SteadyValue(DescriptorCount);
    for (int round = 0; round < 3; ++round) {
        CVendorDevice device(LINK_UART, m_chip->SlavePath(), 921600, m_op);
        std::uint8_t out[RETURN_PARAMS_CAPACITY];
        ASSERT_TRUE(device.ReadEeprom(0, 0x80, out));
        // One connection adds exactly one thread. The device of the former round is destroyed at
        // the end of its loop body, so the figure stays threads + 1 in all three rounds instead of
        // growing.
        EXPECT_EQ(SettledCount(ThreadCount, threads + 1), threads + 1);
    }
    // Three rounds make a leak add up: one thread left behind by each connection would show as
    // threads + 3.
    EXPECT_EQ(SettledCount(ThreadCount, threads), threads);
    EXPECT_EQ(SettledCount(DescriptorCount, descriptors), descriptors);
}

// Needs no simulated chip. Two operations must give exactly two equal texts, so a port that failed
// to open is reported again at the next operation and not passed over in silence.
TEST(VendorDeviceOpen, MissingPortFailsEveryOperationAndSaysSoEachTime)
{
    CCapturedOperator op;
    CVendorDevice device(LINK_UART, "/dev/talvik-no-such-port", 115200, op);
    std::uint8_t out[RETURN_PARAMS_CAPACITY];
    EXPECT_FALSE(device.ReadEeprom(0, 16, out));
    EXPECT_FALSE(device.RestoreDefaultsStep1());
    EXPECT_EQ(op.Texts(), std::vector<std::string>(2, "Open /dev/talvik-no-such-port Fail!\nNo such file or directory: no device has this path"));
}

} // namespace
