/*
 * Renders one port as a text line or as a JSON object, both under the name from ShownPortName. An
 * empty description leaves out the tab too, and the USB keys appear only when IsUsb holds.
 */
#include "cli/PortListing.h"

std::string PortListLine(const CPortEntry& port)
{
    const std::string description = UsbAdapterDescription(port.usb);
    return ShownPortName(port) + (description.empty() ? "" : "\t" + description);
}

CJson PortJson(const CPortEntry& port)
{
    CJson json = {{"name", ShownPortName(port)}, {"path", port.path}};
    if (port.usb.IsUsb()) {
        json["vendorId"] = port.usb.vendorId;
        json["productId"] = port.usb.productId;
        json["manufacturer"] = port.usb.manufacturer;
        json["product"] = port.usb.product;
        json["serialNumber"] = port.usb.serialNumber;
        json["byId"] = port.usb.byIdPath;
    }
    return json;
}
