#include "ports/windows/CRegistryPortSource.h"

#include <windows.h>

namespace {

constexpr DWORD NAME_SIZE = 256;
constexpr DWORD DATA_SIZE = 256;
// A port name's data counts its terminating zero: "COM1" has 5 bytes.
constexpr DWORD SHORTEST_PORT_DATA = 4;
} // namespace

const char* const PORT_PATH_PREFIX = "\\\\.\\";

std::vector<CPortEntry> CRegistryPortSource::Ports() const
{
    std::vector<CPortEntry> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ports;
    // The enumeration ends at the first value that cannot be read, also one too long for the buffers.
    for (DWORD index = 0;; ++index) {
        char name[NAME_SIZE];
        BYTE data[DATA_SIZE + 1];
        DWORD nameSize = NAME_SIZE;
        DWORD dataSize = DATA_SIZE;
        DWORD type = 0;
        if (RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        if (type != REG_SZ || dataSize < SHORTEST_PORT_DATA)
            continue;
        // The data need not end in a zero; the size says how far it goes.
        data[dataSize] = 0;
        std::string port(reinterpret_cast<const char*>(data));
        // Shown in upper case, and opened as shown.
        // Port names are ASCII; the user interface library is not loaded for this.
        for (char& c : port)
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        ports.push_back({port, PORT_PATH_PREFIX + port});
    }
    RegCloseKey(key);
    return ports;
}

std::vector<CPortEntry> ListSystemPorts()
{
    return CRegistryPortSource().Ports();
}
