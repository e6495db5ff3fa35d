#pragma once

#include "ports/CPortSource.h"

// The serial ports Windows lists under HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM,
// in the registry's order: each string value's data (COM3) is a port, opened as \\.\COM3.
class CRegistryPortSource : public CPortSource {
public:
    std::vector<CPortEntry> Ports() const override;
};
