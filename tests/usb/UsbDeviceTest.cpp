#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "device/CVendorDevice.h"
#include "tests/support/CCapturedOperator.h"

namespace {

// Whether this machine's kernel has Bluetooth sockets at all.
bool HostHasBluetooth()
{
    const int fd = socket(31, SOCK_RAW | SOCK_CLOEXEC, 1);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

class UsbDeviceKind : public ::testing::TestWithParam<int> {};

// Every kind other than the serial one reaches the Bluetooth driver, which
// this machine does not have: the USB link's own message, not the serial one's.
TEST_P(UsbDeviceKind, ReachesTheUsbLink)
{
    if (HostHasBluetooth())
        GTEST_SKIP() << "this machine has Bluetooth; the guest test covers the real controller";
    CCapturedOperator op;
    {
        CVendorDevice device(static_cast<LinkKind>(GetParam()), "/dev/ttyS0", 115200, op);
        std::uint8_t out[RETURN_PARAMS_CAPACITY];
        EXPECT_FALSE(device.ReadEeprom(0x0000, 0x10, out));
        EXPECT_FALSE(device.RestoreDefaultsStep1());
    }
    EXPECT_EQ(op.Texts(), (std::vector<std::string> {"No Bluetooth hardware detected!!",
                                                     "No Bluetooth hardware detected!!"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, UsbDeviceKind, ::testing::Values(0, 2));

} // namespace
