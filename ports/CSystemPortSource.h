#pragma once

#include "ports/CPortSource.h"

// The port list of the platform the tool runs on (udev on Linux, the registry on Windows).
class CSystemPortSource : public CPortSource {
public:
    std::vector<CPortEntry> Ports() const override { return ListSystemPorts(); }
};
