#include "sim/linux/vhci/CVhciDevice.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// From the kernel's public Bluetooth interface (hci_sock.h, hci.h, hci_vhci.c).
constexpr int AF_BLUETOOTH_FAMILY = 31;
constexpr int BTPROTO_HCI = 1;
constexpr unsigned long HCIDEVUP = _IOW('H', 201, int);
constexpr std::uint8_t HCI_VENDOR_PKT = 0xFF;
constexpr std::uint8_t HCI_PRIMARY = 0x00;

std::string Reason(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

CVhciDevice::~CVhciDevice()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

bool CVhciDevice::Create(const std::string& path, std::string* error)
{
    m_descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (m_descriptor < 0) {
        *error = Reason(path.c_str());
        return false;
    }
    // Within a second of the open, or the kernel creates a controller of its own choosing.
    const std::uint8_t request[] = {HCI_VENDOR_PKT, HCI_PRIMARY};
    if (write(m_descriptor, request, sizeof request) != sizeof request) {
        *error = Reason("vhci create");
        return false;
    }
    // The answer: ff, the type, and the new controller's index, low byte first.
    std::uint8_t answer[4] = {};
    if (read(m_descriptor, answer, sizeof answer) != sizeof answer || answer[0] != HCI_VENDOR_PKT) {
        *error = "vhci: no controller created";
        return false;
    }
    m_index = answer[2] | answer[3] << 8;
    return true;
}

int CVhciDevice::ReadPacket(std::uint8_t* packet, int capacity)
{
    for (;;) {
        const ssize_t n = read(m_descriptor, packet, static_cast<std::size_t>(capacity));
        if (n >= 0 || errno != EINTR)
            return static_cast<int>(n);
    }
}

bool CVhciDevice::WritePacket(const std::uint8_t* packet, int length)
{
    return write(m_descriptor, packet, static_cast<std::size_t>(length)) == length;
}

bool CVhciDevice::BringUp(int index, std::string* error)
{
    const int fd = socket(AF_BLUETOOTH_FAMILY, SOCK_RAW | SOCK_CLOEXEC, BTPROTO_HCI);
    if (fd < 0) {
        *error = Reason("Bluetooth socket");
        return false;
    }
    // The kernel may have brought it up on its own already.
    const bool up = ioctl(fd, HCIDEVUP, index) == 0 || errno == EALREADY;
    if (!up)
        *error = Reason("HCIDEVUP");
    close(fd);
    return up;
}
