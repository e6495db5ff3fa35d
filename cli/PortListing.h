#pragma once

#include <string>

#include "cli/CliJson.h"
#include "ports/CPortSource.h"

// One line of `ports`: the name as the window's list shows it, and for a USB
// adapter a tab and what it is (ids, product, serial number, by-id path), so
// that `cut -f1` still gives the names.
std::string PortListLine(const CPortEntry& port);

// The same port in `ports --json`: name and path, and for a USB adapter
// vendorId, productId, manufacturer, product, serialNumber and byId.
CJson PortJson(const CPortEntry& port);
