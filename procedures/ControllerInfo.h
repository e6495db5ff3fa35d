#pragma once

#include <cstdint>
#include <string>

#include "device/VendorCommands.h"
#include "procedures/CProcedureContext.h"

// What the chip says of itself through the standard commands every controller
// answers: Read Local Version Information and Read BD_ADDR.
struct CControllerInfo {
    int hciVersion = 0;
    int hciRevision = 0;
    int lmpVersion = 0;
    int manufacturer = 0;    // the company identifier the Bluetooth SIG assigned
    int lmpSubversion = 0;
    std::uint8_t address[BD_ADDR_SIZE] = {}; // least significant byte first, as the chip sends it
};

// Reads both through one connection. Failed (with "Read controller information
// fail!") when the chip did not answer either in time or with success.
ProcedureResult ReadControllerInfo(const CProcedureContext& ctx, CControllerInfo& info);

// The Bluetooth Core version an HCI or LMP version number stands for ("5.3");
// empty for a number it has not assigned.
std::string CoreVersionName(int version);

// The company's name for the common identifiers; empty for the others.
std::string CompanyName(int identifier);

// "56:34:12:EE:FF:C1" of address bytes kept least significant first; bytes
// past known show as "--".
std::string LsbFirstAddressText(const std::uint8_t* bytes, int known = BD_ADDR_SIZE);
