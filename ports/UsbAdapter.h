#pragma once

#include <string>

// What a USB serial adapter says about itself, as its device descriptor and
// the USB-serial driver give it. Empty for ports that are not on USB.
struct CUsbAdapter {
    std::string vendorId;     // four hex digits, as the kernel shows them ("0403")
    std::string productId;    // "6001"
    std::string manufacturer; // the descriptor's strings, which may be missing
    std::string product;
    std::string serialNumber;
    std::string interfaceNumber; // two hex digits ("00")
    std::string portNumber;      // the driver's port on the interface ("0"); empty for ttyACM
    std::string byIdPath;        // the stable /dev/serial/by-id/... path

    bool IsUsb() const { return !vendorId.empty(); }
};

// The /dev/serial/by-id/ path that udev's serial rules give such an adapter,
// for a system where udev has no database to ask (a minimal root, a container).
std::string SerialByIdPath(const CUsbAdapter& adapter);

// One line about the adapter for the operator: ids, product, serial number and
// by-id path ("0403:6001 FT232R USB UART, serial A50285BI, /dev/serial/by-id/...").
// Empty for a port that is not on USB.
std::string UsbAdapterDescription(const CUsbAdapter& adapter);
