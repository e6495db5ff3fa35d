/*
 * Keeps a table of makers by path, so that a registered path gets an in-process port and another
 * path the system's serial port.
 */
#include <map>
#include <mutex>

#include "link/CSerialPort.h"

namespace {

struct CInProcessPorts {
    std::mutex mutex;
    std::map<std::string, CInProcessPortName::Maker> makers;
};

CInProcessPorts& Ports()
{
    // Built on first use, so a registration during static initialization finds the table ready.
    static CInProcessPorts ports;
    return ports;
}

} // namespace

std::unique_ptr<CSerialPort> CreateSerialPortFor(const std::string& path)
{
    CInProcessPorts& ports = Ports();
    std::lock_guard lock(ports.mutex);
    const auto found = ports.makers.find(path);
    // The maker runs under the lock, so it must not register, remove or look up a port itself.
    if (found != ports.makers.end())
        return found->second();
    return CreateSerialPort();
}

CInProcessPortName::CInProcessPortName(std::string path, Maker maker) : m_path(std::move(path))
{
    CInProcessPorts& ports = Ports();
    std::lock_guard lock(ports.mutex);
    ports.makers[m_path] = std::move(maker);
}

CInProcessPortName::~CInProcessPortName()
{
    CInProcessPorts& ports = Ports();
    std::lock_guard lock(ports.mutex);
    ports.makers.erase(m_path);
}
