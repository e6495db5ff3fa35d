// The Win32 serial port against talvik-sim on a pseudo-terminal that wine
// maps to a COM port. scripts/test-windows.sh starts the chip with the faults
// below and names the port in TALVIK_TEST_COM; without it the tests skip.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

#include "device/CVendorDevice.h"
#include "link/CSerialPort.h"
#include "tests/support/CCapturedOperator.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Where wine differs from Windows, the test says so and skips.
bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class WindowsSerialPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* port = std::getenv("TALVIK_TEST_COM");
        if (!port || !*port)
            GTEST_SKIP() << "no COM port mapped to the simulated chip (scripts/test-windows.sh sets TALVIK_TEST_COM)";
        m_port = port;
    }

    std::unique_ptr<CVendorDevice> Device(std::uint32_t speed = 115200)
    {
        return std::make_unique<CVendorDevice>(LINK_UART, m_port, speed, m_op);
    }

    std::string m_port;
    CCapturedOperator m_op;
};

TEST_F(WindowsSerialPort, WritesAndReadsBackTheEeprom)
{
    auto device = Device();
    const std::uint8_t data[4] = {0x12, 0x34, 0x56, 0x78};
    ASSERT_TRUE(device->WriteEeprom(0x0200, 4, data));
    std::uint8_t out[RETURN_PARAMS_CAPACITY] = {};
    ASSERT_TRUE(device->ReadEeprom(0x0200, 4, out));
    EXPECT_EQ(Bytes(out + 3, out + 7), Bytes(data, data + 4));
    // Memory reads are the chip's unanswered command here (see below); a write is answered.
    const std::uint8_t poke[2] = {0xAB, 0xCD};
    EXPECT_TRUE(device->WriteMemory(0x0010, 2, poke));
    EXPECT_TRUE(m_op.Texts().empty());
}

TEST_F(WindowsSerialPort, ManyCommandsOnOneOpenPort)
{
    auto device = Device();
    std::uint8_t out[RETURN_PARAMS_CAPACITY] = {};
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(device->ReadEeprom(static_cast<std::uint16_t>(i * 128), 128, out)) << "command " << i;
}

// The speeds of the window's list; wine accepts 14400 and 28800 but runs them as 38400.
class WindowsSerialSpeed : public WindowsSerialPort, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(WindowsSerialSpeed, AnswersAtTheSpeed)
{
    if ((GetParam() == 14400 || GetParam() == 28800) && UnderWine())
        GTEST_SKIP() << "wine reads " << GetParam() << " back and runs it as 38400";
    auto device = Device(GetParam());
    std::uint8_t out[RETURN_PARAMS_CAPACITY] = {};
    EXPECT_TRUE(device->ReadEeprom(0, 16, out));
    EXPECT_TRUE(m_op.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Speeds, WindowsSerialSpeed,
                         ::testing::Values(921600u, 460800u, 230400u, 115200u, 57600u, 38400u, 28800u, 19200u,
                                           14400u, 9600u, 4800u, 2400u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return std::to_string(info.param);
                         });

// talvik-sim never answers a memory read (noanswer:opcode=0xFC09:times=-1).
TEST_F(WindowsSerialPort, NoAnswerTimesOutAndTheNextCommandIsAnswered)
{
    auto device = Device();
    std::uint8_t out[RETURN_PARAMS_CAPACITY] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(device->ReadMemory(0x0100, 4, out));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1900ms);
    EXPECT_TRUE(device->ReadEeprom(0, 4, out));
}

// talvik-sim pulls the line at the first clear preparation (hangup:opcode=0xFC2D)
// and points the COM port at a fresh pseudo-terminal.
TEST_F(WindowsSerialPort, AHangUpIsReportedAndTheNextCommandReopens)
{
    auto device = Device();
    std::uint8_t out[RETURN_PARAMS_CAPACITY] = {};
    ASSERT_TRUE(device->ReadEeprom(0, 4, out));
    EXPECT_FALSE(device->PrepareClear(0xFF));
    EXPECT_EQ(m_op.Texts(), (std::vector<std::string>{"Error in Communications!"}));
    EXPECT_TRUE(device->ReadEeprom(0, 4, out));
}

TEST_F(WindowsSerialPort, AnOpenPortIsThisProcesssAlone)
{
    if (UnderWine())
        GTEST_SKIP() << "wine opens a COM port again while it is open";
    auto device = Device();
    std::uint8_t out[RETURN_PARAMS_CAPACITY] = {};
    ASSERT_TRUE(device->ReadEeprom(0, 4, out));
    const HANDLE second =
        CreateFileA(m_port.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    EXPECT_EQ(second, INVALID_HANDLE_VALUE);
    if (second != INVALID_HANDLE_VALUE)
        CloseHandle(second);
}

TEST(WindowsSerialPortMissing, APortThatDoesNotExistSaysSo)
{
    CCapturedOperator op;
    CVendorDevice device(LINK_UART, "\\\\.\\COM250", 115200, op);
    std::uint8_t out[RETURN_PARAMS_CAPACITY] = {};
    EXPECT_FALSE(device.ReadEeprom(0, 4, out));
    EXPECT_EQ(op.Texts(), (std::vector<std::string>{"Open \\\\.\\COM250 Fail!"}));
}

} // namespace
