// The kernel's termios2 view of a configured port, read from the master side
// of a pseudo-terminal. No <termios.h> here: it clashes with the kernel header.
#include <gtest/gtest.h>

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "link/linux/CLinuxSerialPort.h"

// Declared by hand with the C library's signature. It has to match that one, because C linkage
// lets a wrong declaration link without complaint.
extern "C" int ioctl(int fd, unsigned long request, ...);

namespace {

// Holds the master side of a pseudo-terminal whose slave the tests open by path as the serial
// port. Both sides share one set of line settings, so what the port sets on the slave can be read
// through the master.
class SerialSpeed : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m_master, 0);
        ASSERT_EQ(grantpt(m_master), 0);
        // The slave cannot be opened before it is unlocked.
        ASSERT_EQ(unlockpt(m_master), 0);
        m_slavePath = ptsname(m_master);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed, and -1 then says there is nothing to close.
        if (m_master >= 0)
            close(m_master);
    }

    int m_master = -1;
    std::string m_slavePath;
};

// Every speed of the window's list, also those without a Bxxx constant, with raw 8N1.
TEST_P(SerialSpeed, IsSetExactlyWithRawEightNOne)
{
    CLinuxSerialPort port;
    ASSERT_TRUE(port.Open(m_slavePath));
    ASSERT_EQ(port.Configure(GetParam()), CSerialPort::ConfigureResult::Ok);

    termios2 line {};
    ASSERT_EQ(ioctl(m_master, TCGETS2, &line), 0);
    // These fields hold the speed as a plain number, so 28800 or 14400 can be compared directly.
    EXPECT_EQ(line.c_ospeed, GetParam());
    EXPECT_EQ(line.c_ispeed, GetParam());
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(line.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
}

INSTANTIATE_TEST_SUITE_P(WindowList, SerialSpeed,
                         ::testing::Values(921600u, 460800u, 230400u, 115200u, 57600u, 38400u, 28800u, 19200u,
                                           14400u, 9600u, 4800u, 2400u));
INSTANTIATE_TEST_SUITE_P(ChipSpeeds, SerialSpeed, ::testing::Values(1000000u, 1500000u, 2000000u, 3000000u, 4000000u));

// TEST_F runs this once and without a parameter, so the speed is written out and GetParam must not
// be called.
TEST_F(SerialSpeed, HardwareFlowControlKeepsTheSpeed)
{
    CLinuxSerialPort port;
    ASSERT_TRUE(port.Open(m_slavePath));
    ASSERT_EQ(port.Configure(3000000), CSerialPort::ConfigureResult::Ok);
    ASSERT_TRUE(port.UseHardwareFlowControl());
    termios2 line {};
    ASSERT_EQ(ioctl(m_master, TCGETS2, &line), 0);
    EXPECT_NE(line.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(line.c_ospeed, 3000000u);
}

// The port is left as it was found: speed, flow control and cooked mode.
TEST_F(SerialSpeed, CloseGivesTheLineBack)
{
    termios2 before {};
    ASSERT_EQ(ioctl(m_master, TCGETS2, &before), 0);
    // The output speed sits in the CBAUD bits and the input speed in the same bits moved up by
    // IBSHIFT. Both are cleared first, as OR alone would mix old and new codes.
    before.c_cflag = (before.c_cflag & ~(CBAUD | (CBAUD << IBSHIFT))) | B4800 | (B4800 << IBSHIFT);
    before.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(ioctl(m_master, TCSETS2, &before), 0);
    // Read back, because the kernel may not keep every flag as asked; the comparison at the end is
    // with what it really kept.
    ASSERT_EQ(ioctl(m_master, TCGETS2, &before), 0);

    CLinuxSerialPort port;
    ASSERT_TRUE(port.Open(m_slavePath));
    ASSERT_EQ(port.Configure(921600), CSerialPort::ConfigureResult::Ok);
    ASSERT_TRUE(port.UseHardwareFlowControl());
    port.Close();

    termios2 after {};
    ASSERT_EQ(ioctl(m_master, TCGETS2, &after), 0);
    EXPECT_EQ(after.c_ospeed, 4800u);
    // The whole word is compared, so flow control left switched on would show here too.
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(SerialSpeed, SecondOpenOfAHeldPortFailsAndSucceedsOnceLetGo)
{
    CLinuxSerialPort first;
    ASSERT_TRUE(first.Open(m_slavePath));
    // Both ports live in one process, so the hold has to work between two opens and not merely
    // between processes.
    CLinuxSerialPort second;
    EXPECT_FALSE(second.Open(m_slavePath));
    first.Close();
    EXPECT_TRUE(second.Open(m_slavePath));
}

} // namespace
