#include <gtest/gtest.h>

#include "ports/CPortSource.h"

namespace {

const std::vector<CPortEntry> PORTS = {{"ttyS0", "/dev/ttyS0"}, {"ttyUSB0", "/dev/ttyUSB0"}};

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
        {"TTYUSB1", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        std::string path;
        EXPECT_EQ(ResolvePortArgument(c.given, FixedPorts, path), c.found) << c.given;
        if (c.found) {
            EXPECT_EQ(path, c.path) << c.given;
        }
    }
    EXPECT_EQ(ShownPortName(PORTS[1]), "TTYUSB0");
}

} // namespace
