#pragma once

#include <cstdint>
#include <memory>

#include "link/CManualResetEvent.h"

// The controllers behind the host's Bluetooth driver, numbered from 0. A
// controller is reached through a descriptor that carries whole HCI packets,
// each behind its packet type byte (0x01 command, 0x04 event).
class CHciControllerProvider {
public:
    static constexpr NativeHandle NO_CONTROLLER = -1;

    enum class IoStatus {
        Done,         // the packet went out, or one came in
        Pending,      // nothing to read yet
        NotPermitted, // the system refused the packet for lack of privilege
        Failed,       // the descriptor is no longer usable
    };

    virtual ~CHciControllerProvider() = default;

    // A descriptor for controller index that receives its Command Complete and
    // Command Status events; NO_CONTROLLER when there is no such controller.
    virtual NativeHandle OpenController(int index) = 0;
    // Whether the controller is up, so that it takes commands.
    virtual bool IsUp(NativeHandle controller, int index) = 0;
    // One whole packet out.
    virtual IoStatus WritePacket(NativeHandle controller, const std::uint8_t* packet, int length) = 0;
    // One whole packet in, without waiting; *received is its size.
    virtual IoStatus ReadPacket(NativeHandle controller, std::uint8_t* packet, int capacity, int* received) = 0;
    virtual void CloseController(NativeHandle controller) = 0;
};

// The system's controllers.
std::unique_ptr<CHciControllerProvider> CreateHciControllerProvider();
