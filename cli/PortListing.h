#pragma once

#include <string>

#include "cli/CliJson.h"
#include "link/HciControllers.h"
#include "ports/CPortSource.h"

// One line of `ports`: the name as the window's list shows it, and for a USB
// adapter a tab and what it is (ids, product, serial number, by-id path), so
// that `cut -f1` still gives the names.
std::string PortListLine(const CPortEntry& port);

// The same port in `ports --json`: name and path, and for a USB adapter
// vendorId, productId, manufacturer, product, serialNumber and byId.
CJson PortJson(const CPortEntry& port);

// A Bluetooth controller as `ports` lists it: what the system says, and what
// the chip said of itself when it answered.
struct CControllerEntry {
    CHciController controller;
    bool identified = false; // the chip answered Read Local Version Information and Read BD_ADDR
    int manufacturer = 0;
};

// "--hci 0", a tab, then name, bus, address, manufacturer and whether it is
// up: the first field is what --usb --hci takes, and no port name.
std::string ControllerListLine(const CControllerEntry& entry);

// The same in `ports --json`: index, name, bus, address, up, and manufacturer
// with manufacturerName once the chip answered.
CJson ControllerJson(const CControllerEntry& entry);

// The words the command line says of the controller it took: "hci0 (usb, 00:1A:7D:DA:71:13)".
std::string ControllerWords(const CHciController& controller);
