#include "sim/linux/vhci/CStandardCommands.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t EVENT_COMMAND_COMPLETE = 0x0E;
constexpr std::uint8_t STATUS_SUCCESS = 0x00;
constexpr std::uint8_t STATUS_UNKNOWN_COMMAND = 0x01;
// Packet count, opcode and status ahead of the return parameters.
constexpr std::size_t COMPLETE_HEADER = 4;
constexpr std::size_t LOCAL_NAME_SIZE = 248;
const char LOCAL_NAME[] = "ZORV HS";

constexpr std::uint16_t Opcode(std::uint16_t ogf, std::uint16_t ocf) { return static_cast<std::uint16_t>(ogf << 10 | ocf); }

// Return parameters after the status, by opcode. A command with no entry
// here but a known opcode answers with the status alone.
struct Answer {
    std::uint16_t opcode;
    std::size_t size;          // return parameter bytes after the status
    const std::uint8_t* bytes; // their contents; null: all zero
};

// Read Local Version: HCI 4.0, revision 0, LMP 4.0, manufacturer 0xFFFF (none), subversion 0.
constexpr std::uint8_t LOCAL_VERSION[] = {0x06, 0x00, 0x00, 0x06, 0xFF, 0xFF, 0x00, 0x00};
// Read Buffer Size: ACL MTU 1021, SCO MTU 64, 8 ACL and 8 SCO packets.
constexpr std::uint8_t BUFFER_SIZE[] = {0xFD, 0x03, 0x40, 0x08, 0x00, 0x08, 0x00};
// Read Class of Device: none.
constexpr std::uint8_t CLASS_OF_DEVICE[] = {0x00, 0x00, 0x00};
// Read Voice Setting: CVSD, 16-bit linear (0x0060).
constexpr std::uint8_t VOICE_SETTING[] = {0x60, 0x00};
constexpr std::uint8_t SUPPORTED_IAC[] = {0x01};
// Read Current IAC LAP: one, the general inquiry access code 0x9E8B33.
constexpr std::uint8_t CURRENT_IAC_LAP[] = {0x01, 0x33, 0x8B, 0x9E};
// Read Page Scan Activity: interval 0x0800, window 0x0012.
constexpr std::uint8_t PAGE_SCAN_ACTIVITY[] = {0x00, 0x08, 0x12, 0x00};
// Read Stored Link Key: room for 0, none stored.
constexpr std::uint8_t STORED_LINK_KEY[] = {0x00, 0x00, 0x00, 0x00};
// Read Local Extended Features: page 0 of max page 0, no features.
constexpr std::uint8_t EXTENDED_FEATURES[] = {0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
// LE Read Buffer Size: 27-byte packets, 8 of them.
constexpr std::uint8_t LE_BUFFER_SIZE[] = {0x1B, 0x00, 0x08};

constexpr std::uint16_t OGF_LINK_POLICY = 0x02;
constexpr std::uint16_t OGF_CONTROLLER = 0x03;
constexpr std::uint16_t OGF_INFORMATION = 0x04;
constexpr std::uint16_t OGF_STATUS = 0x05;
constexpr std::uint16_t OGF_LE = 0x08;

constexpr std::uint16_t READ_BD_ADDR = Opcode(OGF_INFORMATION, 0x0009);
constexpr std::uint16_t READ_LOCAL_NAME = Opcode(OGF_CONTROLLER, 0x0014);

const Answer ANSWERS[] = {
    {Opcode(OGF_CONTROLLER, 0x0003), 0, nullptr},                               // Reset
    {Opcode(OGF_CONTROLLER, 0x0001), 0, nullptr},                               // Set Event Mask
    {Opcode(OGF_CONTROLLER, 0x0005), 0, nullptr},                               // Set Event Filter
    {Opcode(OGF_CONTROLLER, 0x000D), sizeof STORED_LINK_KEY, STORED_LINK_KEY},  // Read Stored Link Key
    {Opcode(OGF_CONTROLLER, 0x0012), 2, nullptr},                               // Delete Stored Link Key
    {Opcode(OGF_CONTROLLER, 0x0013), 0, nullptr},                               // Write Local Name
    {Opcode(OGF_CONTROLLER, 0x0016), 0, nullptr},                               // Write Connection Accept Timeout
    {Opcode(OGF_CONTROLLER, 0x0018), 0, nullptr},                               // Write Page Timeout
    {Opcode(OGF_CONTROLLER, 0x001A), 0, nullptr},                               // Write Scan Enable
    {Opcode(OGF_CONTROLLER, 0x001B), sizeof PAGE_SCAN_ACTIVITY, PAGE_SCAN_ACTIVITY}, // Read Page Scan Activity
    {Opcode(OGF_CONTROLLER, 0x001C), 0, nullptr},                               // Write Page Scan Activity
    {Opcode(OGF_CONTROLLER, 0x0020), 0, nullptr},                               // Write Authentication Enable
    {Opcode(OGF_CONTROLLER, 0x0023), sizeof CLASS_OF_DEVICE, CLASS_OF_DEVICE},  // Read Class of Device
    {Opcode(OGF_CONTROLLER, 0x0024), 0, nullptr},                               // Write Class of Device
    {Opcode(OGF_CONTROLLER, 0x0025), sizeof VOICE_SETTING, VOICE_SETTING},      // Read Voice Setting
    {Opcode(OGF_CONTROLLER, 0x0038), sizeof SUPPORTED_IAC, SUPPORTED_IAC},      // Read Number of Supported IAC
    {Opcode(OGF_CONTROLLER, 0x0039), sizeof CURRENT_IAC_LAP, CURRENT_IAC_LAP},  // Read Current IAC LAP
    {Opcode(OGF_CONTROLLER, 0x0045), 0, nullptr},                               // Write Inquiry Mode
    {Opcode(OGF_CONTROLLER, 0x0046), 1, nullptr},                               // Read Page Scan Type
    {Opcode(OGF_CONTROLLER, 0x0047), 0, nullptr},                               // Write Page Scan Type
    {Opcode(OGF_CONTROLLER, 0x0052), 0, nullptr},                               // Write Extended Inquiry Response
    {Opcode(OGF_CONTROLLER, 0x0056), 0, nullptr},                               // Write Simple Pairing Mode
    {Opcode(OGF_CONTROLLER, 0x0058), 1, nullptr},                               // Read Inquiry Response TX Power
    {Opcode(OGF_CONTROLLER, 0x0063), 0, nullptr},                               // Set Event Mask Page 2
    {Opcode(OGF_CONTROLLER, 0x006D), 0, nullptr},                               // Write LE Host Supported
    {Opcode(OGF_CONTROLLER, 0x007A), 0, nullptr},                               // Write Secure Connections Host Support
    {Opcode(OGF_LINK_POLICY, 0x000F), 0, nullptr},                              // Write Default Link Policy
    {Opcode(OGF_INFORMATION, 0x0001), sizeof LOCAL_VERSION, LOCAL_VERSION},     // Read Local Version
    {Opcode(OGF_INFORMATION, 0x0002), 64, nullptr},                             // Read Local Supported Commands
    {Opcode(OGF_INFORMATION, 0x0003), 8, nullptr},                              // Read Local Supported Features
    {Opcode(OGF_INFORMATION, 0x0004), sizeof EXTENDED_FEATURES, EXTENDED_FEATURES}, // Read Local Extended Features
    {Opcode(OGF_INFORMATION, 0x0005), sizeof BUFFER_SIZE, BUFFER_SIZE},         // Read Buffer Size
    {Opcode(OGF_INFORMATION, 0x000B), 2, nullptr},                              // Read Local Supported Codecs
    {Opcode(OGF_STATUS, 0x0005), 3, nullptr},                                   // Read RSSI (handle, RSSI)
    {Opcode(OGF_LE, 0x0001), 0, nullptr},                                       // LE Set Event Mask
    {Opcode(OGF_LE, 0x0002), sizeof LE_BUFFER_SIZE, LE_BUFFER_SIZE},            // LE Read Buffer Size
    {Opcode(OGF_LE, 0x0003), 8, nullptr},                                       // LE Read Local Supported Features
    {Opcode(OGF_LE, 0x0007), 1, nullptr},                                       // LE Read Advertising Channel TX Power
    {Opcode(OGF_LE, 0x000F), 1, nullptr},                                       // LE Read Filter Accept List Size
    {Opcode(OGF_LE, 0x0010), 0, nullptr},                                       // LE Clear Filter Accept List
    {Opcode(OGF_LE, 0x001C), 8, nullptr},                                       // LE Read Supported States
};

std::size_t Complete(std::uint16_t opcode, std::uint8_t status, const std::uint8_t* params, std::size_t size,
                     std::uint8_t* event)
{
    event[0] = EVENT_COMMAND_COMPLETE;
    event[1] = static_cast<std::uint8_t>(COMPLETE_HEADER + size);
    event[2] = 0x01;
    event[3] = static_cast<std::uint8_t>(opcode & 0xFF);
    event[4] = static_cast<std::uint8_t>(opcode >> 8);
    event[5] = status;
    if (params)
        std::memcpy(event + 6, params, size);
    else
        std::memset(event + 6, 0, size);
    return 2 + COMPLETE_HEADER + size;
}

} // namespace

CStandardCommands::CStandardCommands(const std::uint8_t* address)
{
    std::memcpy(m_address, address, ADDRESS_SIZE);
}

std::size_t CStandardCommands::Execute(const std::uint8_t* command, std::size_t length, std::uint8_t* event,
                                       bool* known)
{
    *known = true;
    const std::uint16_t opcode = length >= 2 ? static_cast<std::uint16_t>(command[0] | command[1] << 8) : 0;
    if (opcode == READ_BD_ADDR) {
        // On the wire the address goes least significant byte first.
        std::uint8_t address[ADDRESS_SIZE];
        std::reverse_copy(m_address, m_address + ADDRESS_SIZE, address);
        return Complete(opcode, STATUS_SUCCESS, address, sizeof address, event);
    }
    if (opcode == READ_LOCAL_NAME) {
        std::uint8_t name[LOCAL_NAME_SIZE] = {};
        std::memcpy(name, LOCAL_NAME, sizeof LOCAL_NAME - 1);
        return Complete(opcode, STATUS_SUCCESS, name, sizeof name, event);
    }
    for (const Answer& answer : ANSWERS) {
        if (answer.opcode == opcode)
            return Complete(opcode, STATUS_SUCCESS, answer.bytes, answer.size, event);
    }
    *known = false;
    return Complete(opcode, STATUS_UNKNOWN_COMMAND, nullptr, 0, event);
}
