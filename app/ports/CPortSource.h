#pragma once

#include <string>
#include <vector>

// The device path a UART operation opens when the port list has no selection:
// it names no serial port, so the open fails with the link's own message.
inline constexpr const char* PORT_PATH_PREFIX = "/dev/";

// One serial port as the port list offers it.
struct CPortEntry {
    std::string name; // what the operator sees (the list shows it in upper case)
    std::string path; // what the link opens; device names are case-sensitive
};

// Where the port list comes from: the system's serial devices, or a fixed list.
class CPortSource {
public:
    virtual ~CPortSource() = default;

    // The ports in the order the list shows them; empty when none can be found.
    virtual std::vector<CPortEntry> Ports() const = 0;
};

// The shown name for a port given by its path: the path without "/dev/".
std::string PortNameForPath(const std::string& path);
