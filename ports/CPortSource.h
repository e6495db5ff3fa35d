#pragma once

#include <string>
#include <vector>

#include "ports/UsbAdapter.h"

// The device path a UART operation opens when the port list has no selection:
// it names no serial port, so the open fails with the link's own message.
// The platform's own ("/dev/", or "\\.\" on Windows), beside its port list.
extern const char* const PORT_PATH_PREFIX;

// One serial port as the port list offers it.
struct CPortEntry {
    std::string name; // what the operator sees (the list shows it in upper case)
    std::string path; // what the link opens; device names are case-sensitive
    CUsbAdapter usb;  // what a USB adapter says about itself; empty for other ports
};

// Where the port list comes from: the system's serial devices, or a fixed list.
class CPortSource {
public:
    virtual ~CPortSource() = default;

    // The ports in the order the list shows them; empty when none can be found.
    virtual std::vector<CPortEntry> Ports() const = 0;
};

// The name for a port given by its path: the path without "/dev/".
std::string PortNameForPath(const std::string& path);

// The name the port list shows for a port: upper case, in the window and on the command line.
std::string ShownPortName(const CPortEntry& port);

// The system's serial ports, in the order the list shows them (the platform's source).
std::vector<CPortEntry> ListSystemPorts();

// A port as the operator names it: a device path (also a /dev/serial/by-id/
// one) stays as given; a name as the list shows it (in any case), or else a USB
// adapter's serial number, becomes that port's path; a name the list does not
// have is still the platform's device of that name (/dev/NAME, \\.\NAME) when
// one exists, since some drivers register their ports late or not at all.
// False when no port has that name, with *unlisted (when given) saying why the
// device of that name could not be taken. The ports are listed only for a
// name, so a path costs no look at the system.
bool ResolvePortArgument(const std::string& given, std::vector<CPortEntry> (*listPorts)(), std::string& path,
                         std::string* unlisted = nullptr);

// True when the platform has a device at path; else false with *cause in the system's words.
bool PortDeviceExists(const std::string& path, std::string* cause);
