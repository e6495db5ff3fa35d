#pragma once

#include "link/CHciControllerProvider.h"

// Controllers of the kernel's Bluetooth stack (hci0, hci1, ...) on raw HCI
// sockets. Packet I/O works on any packet socket, so a test can put a
// socketpair in place of a controller and keep this class's reads and writes.
class CLinuxHciSockets : public CHciControllerProvider {
public:
    NativeHandle OpenController(int index) override;
    bool IsUp(NativeHandle controller, int index) override;
    IoStatus WritePacket(NativeHandle controller, const std::uint8_t* packet, int length) override;
    IoStatus ReadPacket(NativeHandle controller, std::uint8_t* packet, int capacity, int* received) override;
    void CloseController(NativeHandle controller) override;
};
