#include "ports/CPortSource.h"

#include <algorithm>
#include <cctype>
#include <string_view>

std::string PortNameForPath(const std::string& path)
{
    const std::string_view prefix = PORT_PATH_PREFIX;
    // The size must exceed the prefix, so a bare prefix comes back whole and not as an empty name.
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size());
    return path;
}

std::string ShownPortName(const CPortEntry& port)
{
    std::string shown = port.name;
    std::transform(shown.begin(), shown.end(), shown.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return shown;
}

bool ResolvePortArgument(const std::string& given, std::vector<CPortEntry> (*listPorts)(), std::string& path,
                         std::string* unlisted)
{
    // A path has a separator: /dev/ttyUSB0, or \\.\COM7 on Windows.
    if (given.find_first_of("/\\") != std::string::npos) {
        path = given;
        return true;
    }
    const std::string wanted = ShownPortName({given, {}});
    const std::vector<CPortEntry> ports = listPorts();
    for (const auto& port : ports) {
        if (ShownPortName(port) == wanted) {
            path = port.path;
            return true;
        }
    }
    // The serial number names the adapter whichever port it came up on.
    for (const auto& port : ports) {
        if (!port.usb.serialNumber.empty() && port.usb.serialNumber == given) {
            path = port.path;
            return true;
        }
    }
    if (given.empty())
        return false;
    const std::string device = PORT_PATH_PREFIX + given;
    std::string cause;
    if (PortDeviceExists(device, &cause)) {
        path = device;
        return true;
    }
    if (unlisted)
        *unlisted = device + " cannot be opened: " + cause;
    return false;
}
