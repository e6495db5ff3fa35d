#pragma once

#include <cstdint>
#include <string>

#include "sim/CChipModel.h"
#include "sim/linux/vhci/CStandardCommands.h"
#include "sim/linux/vhci/CVhciDevice.h"

// The simulated chip as a controller of the kernel's Bluetooth stack: the
// vendor commands go to the chip model, the standard ones that the stack
// sends to bring a controller up get answers of their own.
class CVhciChip {
public:
    CVhciChip();
    virtual ~CVhciChip() = default;

    CVhciChip(const CVhciChip&) = delete;
    CVhciChip& operator=(const CVhciChip&) = delete;

    bool Create(const std::string& vhciPath, std::string* error);
    int Index() const { return m_device.Index(); }

    // Answers every command until the device goes away.
    void Serve();

    CChipModel& Model() { return m_model; }

private:
    // Writes the answer to one command (without its type byte) into event; answers its length.
    std::size_t Answer(const std::uint8_t* command, std::size_t length, std::uint8_t* event);

    CChipModel m_model;
    CStandardCommands m_standard;
    CVhciDevice m_device;
};
