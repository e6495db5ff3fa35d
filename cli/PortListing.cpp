#include "cli/PortListing.h"

#include <cstdio>

#include "procedures/ControllerInfo.h"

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

namespace {

std::string ManufacturerWords(int identifier)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(identifier));
    const std::string name = CompanyName(identifier);
    return name.empty() ? std::string("manufacturer ") + hex : name + " (" + hex + ")";
}

} // namespace

std::string ControllerWords(const CHciController& controller)
{
    std::string details = controller.bus;
    if (!controller.address.empty())
        details += (details.empty() ? "" : ", ") + controller.address;
    return controller.name + (details.empty() ? "" : " (" + details + ")");
}

std::string ControllerListLine(const CControllerEntry& entry)
{
    const CHciController& controller = entry.controller;
    std::string line = "--hci " + std::to_string(controller.index) + "\t" + controller.name;
    if (!controller.bus.empty())
        line += ", " + controller.bus;
    if (!controller.address.empty())
        line += ", " + controller.address;
    if (entry.identified)
        line += ", " + ManufacturerWords(entry.manufacturer);
    return line + (controller.up ? ", up" : ", down");
}

CJson ControllerJson(const CControllerEntry& entry)
{
    const CHciController& controller = entry.controller;
    CJson json = {{"index", controller.index},
                  {"name", controller.name},
                  {"bus", controller.bus},
                  {"address", controller.address},
                  {"up", controller.up}};
    if (entry.identified) {
        json["manufacturer"] = entry.manufacturer;
        json["manufacturerName"] = CompanyName(entry.manufacturer);
    }
    return json;
}
