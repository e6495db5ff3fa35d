#pragma once

#include <map>
#include <memory>

#include "link/CHciControllerProvider.h"
#include "link/windows/CDriverApi.h"

// The host's Bluetooth USB driver, reached as the device files \\.\fBtUsb00 to
// \\.\fBtUsb254 and driven by two control codes. Each open device keeps one
// overlapped event read outstanding; the waitable handle the link watches is
// that read's event, so the reader wakes when an event has come.
class CDriverControllers : public CHciControllerProvider {
public:
    static constexpr DWORD IOCTL_SEND_HCI_COMMAND = 0x220004;
    static constexpr DWORD IOCTL_READ_HCI_EVENT = 0x220008;
    // The largest HCI event: its code, its length byte and 255 parameter bytes.
    static constexpr DWORD EVENT_BUFFER_SIZE = 2 + 255;

    explicit CDriverControllers(std::unique_ptr<CDriverApi> api);
    ~CDriverControllers() override;

    NativeHandle OpenController(int index) override;
    bool IsUp(NativeHandle controller, int index) override;
    IoStatus WritePacket(NativeHandle controller, const std::uint8_t* packet, int length) override;
    IoStatus ReadPacket(NativeHandle controller, std::uint8_t* packet, int capacity, int* received) override;
    void CloseController(NativeHandle controller) override;

private:
    struct Device {
        HANDLE handle = INVALID_HANDLE_VALUE;
        HANDLE readEvent = nullptr;
        OVERLAPPED read {};
        bool pending = false;
        std::uint8_t chunk[EVENT_BUFFER_SIZE] = {};
    };

    Device* Find(NativeHandle controller);
    // Issues the next event read; 0 when it completed at once, ERROR_IO_PENDING, or the error.
    DWORD StartRead(Device& device, DWORD* returned);
    // An event's bytes as a packet behind its type byte; a read with line errors is dropped.
    IoStatus Deliver(Device& device, DWORD count, std::uint8_t* packet, int capacity, int* received);

    std::unique_ptr<CDriverApi> m_api;
    std::map<NativeHandle, std::unique_ptr<Device>> m_devices;
};
