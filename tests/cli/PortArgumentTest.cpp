#include <gtest/gtest.h>

#include "cli/PortListing.h"
#include "ports/CPortSource.h"

namespace {

const std::string BY_ID = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
const std::vector<CPortEntry> PORTS = {
    {"ttyS0", "/dev/ttyS0"},
    {"ttyUSB0", "/dev/ttyUSB0", {"0403", "6001", "FTDI", "FT232R USB UART", "A50285BI", "00", "0", BY_ID}},
    // A serial number that reads like another port's name loses to the name.
    {"ttyUSB1", "/dev/ttyUSB1", {"0403", "6001", "FTDI", "FT232R USB UART", "ttyS0", "00", "0", ""}},
};

std::vector<CPortEntry> FixedPorts()
{
    return PORTS;
}

struct CPortCase {
    const char* given;
    bool found;
    const char* path;
};

TEST(PortArgumentTest, NamesAsListedBecomeTheirPathsAndPathsStay)
{
    const CPortCase cases[] = {
        {"TTYUSB0", true, "/dev/ttyUSB0"},   // as the list shows it
        {"ttyUSB0", true, "/dev/ttyUSB0"},   // as the system names it
        {"/dev/pts/7", true, "/dev/pts/7"},  // a path is taken as it is
        {"./link", true, "./link"},
        {"A50285BI", true, "/dev/ttyUSB0"},  // the adapter's serial number
        {"a50285bi", false, ""},             // which is compared as it is
        {"ttyS0", true, "/dev/ttyS0"},
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", true,
         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
        {"TTYUSB2", false, ""},
        {"null", true, "/dev/null"},         // a device no list names, as the system's device
        {"shm", false, ""},                  // a name in /dev that is no device
        {"\\\\.\\COM7", true, "\\\\.\\COM7"}, // and a Windows device path
        {"", false, ""},
    };
    for (const auto& c : cases) {
        std::string path;
        EXPECT_EQ(ResolvePortArgument(c.given, FixedPorts, path), c.found) << c.given;
        if (c.found) {
            EXPECT_EQ(path, c.path) << c.given;
        }
    }
    std::string path;
    std::string unlisted;
    EXPECT_FALSE(ResolvePortArgument("NOSUCHPORT7", FixedPorts, path, &unlisted));
    EXPECT_EQ(unlisted, "/dev/NOSUCHPORT7 cannot be opened: No such file or directory");
    EXPECT_EQ(ShownPortName(PORTS[1]), "TTYUSB0");
}

// `ports` adds what a USB adapter is behind a tab; other ports stay bare names.
TEST(PortListingTest, UsbPortsSayWhatTheyAre)
{
    EXPECT_EQ(PortListLine(PORTS[0]), "TTYS0");
    EXPECT_EQ(PortListLine(PORTS[1]), "TTYUSB0\t0403:6001 FT232R USB UART, serial A50285BI, " + BY_ID);
    EXPECT_EQ(PortJson(PORTS[0]).dump(), R"({"name":"TTYS0","path":"/dev/ttyS0"})");
    EXPECT_EQ(PortJson(PORTS[1]).dump(),
              R"({"name":"TTYUSB0","path":"/dev/ttyUSB0","vendorId":"0403","productId":"6001","manufacturer":"FTDI",)"
              R"("product":"FT232R USB UART","serialNumber":"A50285BI","byId":")" + BY_ID + R"("})");
}

} // namespace
