#pragma once

#include "ports/CPortSource.h"

// The serial ports the device manager knows: tty devices with a device behind
// them (ttyS, ttyUSB, ttyACM and the like), in natural order of their names.
// Virtual terminals and pseudo-terminals have no parent device and are left out.
class CUdevPortSource : public CPortSource {
public:
    std::vector<CPortEntry> Ports() const override;
};
