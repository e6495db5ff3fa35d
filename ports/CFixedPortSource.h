#pragma once

#include <utility>

#include "ports/CPortSource.h"

// A port list given in advance, for tests and for a machine without a device manager.
class CFixedPortSource : public CPortSource {
public:
    explicit CFixedPortSource(std::vector<CPortEntry> ports = {}) : m_ports(std::move(ports)) {}

    std::vector<CPortEntry> Ports() const override { return m_ports; }

private:
    std::vector<CPortEntry> m_ports;
};
