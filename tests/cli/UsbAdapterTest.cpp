// What the port list says about a USB adapter: the stable by-id path made as
// udev's serial rules make it, and the one-line description.
#include <gtest/gtest.h>

#include "ports/UsbAdapter.h"

namespace {

struct CByIdCase {
    const char* name;
    // Filled by position: vendor id, product id, manufacturer, product, serial number, interface,
    // port number and by-id path.
    CUsbAdapter adapter;
    const char* path;
};
void PrintTo(const CByIdCase& c, std::ostream* os) { *os << c.name; }

// The cases fix how the parts join. An empty serial number drops out with its underscore, and an
// empty port number drops "-port". Missing names fall back to the ids, as in 10c4_ea60. An adapter
// without any data gives an empty path.
const CByIdCase BY_ID_CASES[] = {
    {"FtdiAdapter", {"0403", "6001", "FTDI", "FT232R USB UART", "A50285BI", "00", "0", ""},
     "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
    {"AcmWithoutAPortNumber", {"2341", "0043", "Arduino (www.arduino.cc)", "0043", "75237333536351F0C1E1", "00", "", ""},
     "/dev/serial/by-id/usb-Arduino__www.arduino.cc__0043_75237333536351F0C1E1-if00"},
    {"NoStringsGiveTheIds", {"10c4", "ea60", "", "", "", "00", "0", ""}, "/dev/serial/by-id/usb-10c4_ea60-if00-port0"},
    {"BlanksTrimmedAndRunsMadeOne", {"067b", "2303", "  Prolific  Technology Inc. ", "USB-Serial Controller", "", "01", "0", ""},
     "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if01-port0"},
    {"SecondPortOfATwoPortChip", {"0403", "6010", "FTDI", "Dual RS232-HS", "", "01", "0", ""},
     "/dev/serial/by-id/usb-FTDI_Dual_RS232-HS-if01-port0"},
    {"SlashAndStarBecomeUnderscores", {"1234", "5678", "A/B", "x*y", "s/n", "00", "", ""},
     "/dev/serial/by-id/usb-A_B_x_y_s_n-if00"},
    {"NotOnUsb", {}, ""},
};

class SerialById : public ::testing::TestWithParam<CByIdCase> {};

TEST_P(SerialById, IsTheNameUdevGives)
{
    EXPECT_EQ(SerialByIdPath(GetParam().adapter), GetParam().path);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Adapters, SerialById, ::testing::ValuesIn(BY_ID_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UsbAdapterDescription, NamesIdsProductSerialAndPathAndLeavesOutWhatIsMissing)
{
    // The path is given ready-made here; the description does not have to derive it from the other
    // fields.
    CUsbAdapter adapter {"0403", "6001", "FTDI", "FT232R USB UART", "A50285BI", "00", "0",
                         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"};
    EXPECT_EQ(UsbAdapterDescription(adapter),
              "0403:6001 FT232R USB UART, serial A50285BI, /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // The labels must go with their values: without a serial number neither the word "serial" nor
    // a stray comma may remain.
    adapter.product.clear();
    adapter.serialNumber.clear();
    EXPECT_EQ(UsbAdapterDescription(adapter), "0403:6001, /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    EXPECT_EQ(UsbAdapterDescription({}), "");
}

} // namespace
