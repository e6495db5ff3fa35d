#pragma once

#include <string>
#include <vector>

#include "app/ports/CPortSource.h"

// The system's serial ports, as the window's port list shows them.
std::vector<CPortEntry> ListSystemPorts();

// The name the window's list shows for a port: upper case.
std::string ShownPortName(const CPortEntry& port);

// What --port names: a device path stays as given; a name as `ports` lists it
// (in any case) becomes that port's path. False when no port has that name.
// The ports are listed only for a name, so a path costs no look at the system.
bool ResolvePortArgument(const std::string& given, std::vector<CPortEntry> (*listPorts)(), std::string& path);
