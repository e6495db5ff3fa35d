#pragma once

#include <cstdint>
#include <string>

// The kernel's virtual HCI controller (/dev/vhci): once created, the kernel
// sees a controller hciN whose traffic is the H4 packets read and written here.
class CVhciDevice {
public:
    CVhciDevice() = default;
    ~CVhciDevice();

    CVhciDevice(const CVhciDevice&) = delete;
    CVhciDevice& operator=(const CVhciDevice&) = delete;

    // Opens path and creates a primary controller on it. False (with a reason) on failure.
    bool Create(const std::string& path, std::string* error);
    // The controller's index: N of hciN.
    int Index() const { return m_index; }

    // One packet from the kernel, its type byte first; 0 or less when the device is gone.
    int ReadPacket(std::uint8_t* packet, int capacity);
    bool WritePacket(const std::uint8_t* packet, int length);

    // Brings controller index up, as hciconfig up does; true when it is up.
    static bool BringUp(int index, std::string* error);

private:
    int m_descriptor = -1;
    int m_index = -1;
};
