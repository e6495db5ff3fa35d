#include "link/linux/CLinuxHciSockets.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "link/HciControllers.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// The kernel's public HCI socket interface (include/net/bluetooth/hci_sock.h
// and hci.h), written out here so that no Bluetooth library is needed.
namespace {

constexpr int AF_BLUETOOTH_FAMILY = 31;
constexpr int BTPROTO_HCI = 1;
constexpr std::uint16_t HCI_CHANNEL_RAW = 0;
constexpr int SOL_HCI = 0;
constexpr int HCI_FILTER = 2;
constexpr int HCI_EVENT_PKT = 0x04;
constexpr int EVT_CMD_COMPLETE = 0x0E;
constexpr int EVT_CMD_STATUS = 0x0F;
// hci_dev_info.flags bit
constexpr std::uint32_t HCI_UP = 1u << 0;

// Handed to bind as raw memory, so the order and widths of the fields must stay the kernel's.
struct sockaddr_hci {
    sa_family_t hci_family;
    std::uint16_t hci_dev;
    std::uint16_t hci_channel;
};

struct hci_ufilter {
    std::uint32_t type_mask;
    std::uint32_t event_mask[2];
    std::uint16_t opcode;
};
// 4 + 8 + 2 bytes make 14, which the 4-byte alignment pads to 16.
static_assert(sizeof(hci_ufilter) == 16);

struct hci_dev_stats {
    std::uint32_t err_rx, err_tx, cmd_tx, evt_rx, acl_tx, acl_rx, sco_tx, sco_rx, byte_rx, byte_tx;
};

struct hci_dev_info {
    std::uint16_t dev_id;
    char name[8];
    std::uint8_t bdaddr[6];
    std::uint32_t flags;
    std::uint8_t type;
    std::uint8_t features[8];
    std::uint32_t pkt_type;
    std::uint32_t link_policy;
    std::uint32_t link_mode;
    std::uint16_t acl_mtu;
    std::uint16_t acl_pkts;
    std::uint16_t sco_mtu;
    std::uint16_t sco_pkts;
    hci_dev_stats stat;
};
// features ends at byte 29, three bytes of padding bring pkt_type to 32, and the ten counters fill
// bytes 52 to 92.
static_assert(sizeof(hci_dev_info) == 92);

// _IOR('H', 211, int)
constexpr unsigned long HCIGETDEVINFO = _IOR('H', 211, int);

} // namespace

NativeHandle CLinuxHciSockets::OpenController(int index)
{
    const int fd = socket(AF_BLUETOOTH_FAMILY, SOCK_RAW | SOCK_CLOEXEC, BTPROTO_HCI);
    if (fd < 0)
        return NO_CONTROLLER;
    sockaddr_hci address {};
    address.hci_family = AF_BLUETOOTH_FAMILY;
    address.hci_dev = static_cast<std::uint16_t>(index);
    address.hci_channel = HCI_CHANNEL_RAW;
    // Only the answers to commands: the raw channel would deliver every packet.
    hci_ufilter filter {};
    filter.type_mask = 1u << HCI_EVENT_PKT;
    // Bits 14 and 15 give 0xC000. Event codes from 32 up belong to the second word, which stays 0.
    filter.event_mask[0] = (1u << EVT_CMD_COMPLETE) | (1u << EVT_CMD_STATUS);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || setsockopt(fd, SOL_HCI, HCI_FILTER, &filter, sizeof filter) != 0) {
        // The caller has not received the descriptor yet, so a failure here must close it.
        close(fd);
        return NO_CONTROLLER;
    }
    return fd;
}

bool CLinuxHciSockets::IsUp(NativeHandle controller, int index)
{
    hci_dev_info info {};
    // dev_id picks the controller the kernel describes; the socket's own binding does not.
    info.dev_id = static_cast<std::uint16_t>(index);
    if (ioctl(static_cast<int>(controller), HCIGETDEVINFO, &info) != 0)
        return false;
    return (info.flags & HCI_UP) != 0;
}

CHciControllerProvider::IoStatus CLinuxHciSockets::WritePacket(NativeHandle controller, const std::uint8_t* packet,
                                                               int length)
{
    for (;;) {
        // MSG_NOSIGNAL turns a broken connection into an EPIPE error instead of a signal that
        // would end the process.
        const ssize_t sent = send(static_cast<int>(controller), packet, static_cast<std::size_t>(length), MSG_NOSIGNAL);
        if (sent == length)
            return IoStatus::Done;
        // The rest of a short send would go out as a packet of its own, so it is not sent after
        // it.
        if (sent >= 0)
            return IoStatus::Failed;
        if (errno == EINTR)
            continue;
        return errno == EPERM || errno == EACCES ? IoStatus::NotPermitted : IoStatus::Failed;
    }
}

CHciControllerProvider::IoStatus CLinuxHciSockets::ReadPacket(NativeHandle controller, std::uint8_t* packet,
                                                              int capacity, int* received)
{
    *received = 0;
    for (;;) {
        // The socket was opened blocking, so MSG_DONTWAIT is what keeps this call from waiting. A
        // packet longer than capacity loses its tail.
        const ssize_t n = recv(static_cast<int>(controller), packet, static_cast<std::size_t>(capacity), MSG_DONTWAIT);
        if (n > 0) {
            *received = static_cast<int>(n);
            return IoStatus::Done;
        }
        // A packet socket reads 0 only when the other end has gone.
        if (n == 0)
            return IoStatus::Failed;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? IoStatus::Pending : IoStatus::Failed;
    }
}

void CLinuxHciSockets::CloseController(NativeHandle controller)
{
    if (controller >= 0)
        close(static_cast<int>(controller));
}

std::unique_ptr<CHciControllerProvider> CreateHciControllerProvider()
{
    return std::make_unique<CLinuxHciSockets>();
}

namespace {

struct hci_dev_req {
    std::uint16_t dev_id;
    std::uint32_t dev_opt;
};

// The kernel keeps at most this many controllers in one list answer.
constexpr int HCI_MAX_DEV = 16;

struct hci_dev_list_req {
    std::uint16_t dev_num;
    hci_dev_req dev_req[HCI_MAX_DEV];
};

// _IOR('H', 210, int)
constexpr unsigned long HCIGETDEVLIST = _IOR('H', 210, int);

// hci_dev_info.type: the bus in its low four bits.
std::string BusName(std::uint8_t type)
{
    static const char* const BUSES[] = {"virtual", "usb", "pccard", "uart", "rs232", "pci",
                                        "sdio",    "spi", "i2c",    "smd",  "virtio"};
    const unsigned bus = type & 0x0Fu;
    return bus < sizeof BUSES / sizeof BUSES[0] ? BUSES[bus] : std::string();
}

std::string AddressText(const std::uint8_t (&bdaddr)[6])
{
    // The kernel keeps the address least significant byte first.
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 5; i >= 0; --i) {
        text += DIGITS[bdaddr[i] >> 4];
        text += DIGITS[bdaddr[i] & 0x0F];
        if (i > 0)
            text += ':';
    }
    return text;
}

} // namespace

std::vector<CHciController> ListHciControllers()
{
    std::vector<CHciController> controllers;
    const int fd = socket(AF_BLUETOOTH_FAMILY, SOCK_RAW | SOCK_CLOEXEC, BTPROTO_HCI);
    if (fd < 0)
        return controllers;
    hci_dev_list_req list {};
    list.dev_num = HCI_MAX_DEV;
    if (ioctl(fd, HCIGETDEVLIST, &list) == 0) {
        for (int i = 0; i < list.dev_num && i < HCI_MAX_DEV; ++i) {
            hci_dev_info info {};
            info.dev_id = list.dev_req[i].dev_id;
            CHciController controller;
            controller.index = info.dev_id;
            controller.name = "hci" + std::to_string(info.dev_id);
            if (ioctl(fd, HCIGETDEVINFO, &info) == 0) {
                controller.bus = BusName(info.type);
                controller.address = AddressText(info.bdaddr);
                controller.up = (info.flags & HCI_UP) != 0;
            }
            controllers.push_back(controller);
        }
    }
    close(fd);
    std::sort(controllers.begin(), controllers.end(),
              [](const CHciController& a, const CHciController& b) { return a.index < b.index; });
    return controllers;
}
