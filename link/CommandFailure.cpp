#include "link/CommandFailure.h"

#include <cstdio>

namespace {

struct CHciError {
    int code;
    const char* name;
};

// The Bluetooth HCI error codes, as the Bluetooth SIG numbers and names them.
constexpr CHciError HCI_ERRORS[] = {
    {0x01, "Unknown HCI Command"},
    {0x02, "Unknown Connection Identifier"},
    {0x03, "Hardware Failure"},
    {0x04, "Page Timeout"},
    {0x05, "Authentication Failure"},
    {0x06, "PIN or Key Missing"},
    {0x07, "Memory Capacity Exceeded"},
    {0x08, "Connection Timeout"},
    {0x09, "Connection Limit Exceeded"},
    {0x0A, "Synchronous Connection Limit To A Device Exceeded"},
    {0x0B, "Connection Already Exists"},
    {0x0C, "Command Disallowed"},
    {0x0D, "Connection Rejected due to Limited Resources"},
    {0x0E, "Connection Rejected Due To Security Reasons"},
    {0x0F, "Connection Rejected due to Unacceptable BD_ADDR"},
    {0x10, "Connection Accept Timeout Exceeded"},
    {0x11, "Unsupported Feature or Parameter Value"},
    {0x12, "Invalid HCI Command Parameters"},
    {0x13, "Remote User Terminated Connection"},
    {0x14, "Remote Device Terminated Connection due to Low Resources"},
    {0x15, "Remote Device Terminated Connection due to Power Off"},
    {0x16, "Connection Terminated By Local Host"},
    {0x17, "Repeated Attempts"},
    {0x18, "Pairing Not Allowed"},
    {0x19, "Unknown LMP PDU"},
    {0x1A, "Unsupported Remote Feature"},
    {0x1B, "SCO Offset Rejected"},
    {0x1C, "SCO Interval Rejected"},
    {0x1D, "SCO Air Mode Rejected"},
    {0x1E, "Invalid LMP Parameters / Invalid LL Parameters"},
    {0x1F, "Unspecified Error"},
    {0x20, "Unsupported LMP Parameter Value / Unsupported LL Parameter Value"},
    {0x21, "Role Change Not Allowed"},
    {0x22, "LMP Response Timeout / LL Response Timeout"},
    {0x23, "LMP Error Transaction Collision / LL Procedure Collision"},
    {0x24, "LMP PDU Not Allowed"},
    {0x25, "Encryption Mode Not Acceptable"},
    {0x26, "Link Key cannot be Changed"},
    {0x27, "Requested QoS Not Supported"},
    {0x28, "Instant Passed"},
    {0x29, "Pairing With Unit Key Not Supported"},
    {0x2A, "Different Transaction Collision"},
    {0x2C, "QoS Unacceptable Parameter"},
    {0x2D, "QoS Rejected"},
    {0x2E, "Channel Classification Not Supported"},
    {0x2F, "Insufficient Security"},
    {0x30, "Parameter Out Of Mandatory Range"},
    {0x32, "Role Switch Pending"},
    {0x34, "Reserved Slot Violation"},
    {0x35, "Role Switch Failed"},
    {0x36, "Extended Inquiry Response Too Large"},
    {0x37, "Secure Simple Pairing Not Supported By Host"},
    {0x38, "Host Busy - Pairing"},
    {0x39, "Connection Rejected due to No Suitable Channel Found"},
    {0x3A, "Controller Busy"},
    {0x3B, "Unacceptable Connection Parameters"},
    {0x3C, "Advertising Timeout"},
    {0x3D, "Connection Terminated due to MIC Failure"},
    {0x3E, "Connection Failed to be Established / Synchronization Timeout"},
    {0x40, "Coarse Clock Adjustment Rejected but Will Try to Adjust Using Clock Dragging"},
    {0x41, "Type0 Submap Not Defined"},
    {0x42, "Unknown Advertising Identifier"},
    {0x43, "Limit Reached"},
    {0x44, "Operation Cancelled by Host"},
    {0x45, "Packet Too Long"},
};

std::string Seconds(std::uint32_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u s", ms / 1000, (ms % 1000) / 100);
    return text;
}

} // namespace

const char* FailureCauseName(FailureCause cause)
{
    switch (cause) {
    case FailureCause::None:
        return "none";
    case FailureCause::NoAnswer:
        return "no-answer";
    case FailureCause::Refused:
        return "refused";
    case FailureCause::BadAnswer:
        return "bad-answer";
    case FailureCause::LinkLost:
        return "link-lost";
    case FailureCause::Open:
        return "open";
    }
    return "none";
}

const char* HciErrorName(int status)
{
    for (const auto& error : HCI_ERRORS) {
        if (error.code == status)
            return error.name;
    }
    return "";
}

std::string PacketText(const std::uint8_t* bytes, int size, int limit)
{
    std::string text;
    const int shown = size < limit ? size : limit;
    for (int i = 0; i < shown; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        if (i > 0)
            text += ' ';
        text += pair;
    }
    if (shown < size)
        text += " ...";
    return text;
}

std::string FailureText(const CCommandFailure& failure)
{
    switch (failure.cause) {
    case FailureCause::None:
        return {};
    case FailureCause::NoAnswer:
        return "No answer from the chip within " + Seconds(failure.timeoutMs) +
               ". Check the port, the speed, the chip's power and wiring, and that no other program uses the port.";
    case FailureCause::Refused: {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(failure.status & 0xFF));
        const std::string name = HciErrorName(failure.status);
        return std::string("The chip refused the command: status ") + code + (name.empty() ? "" : " (" + name + ")") +
               ".";
    }
    case FailureCause::BadAnswer:
        // A packet cut for the message ends in "..." already.
        return "The chip's answer could not be used: " + failure.detail +
               (!failure.detail.empty() && failure.detail.back() == '.' ? "" : ".");
    case FailureCause::LinkLost:
        return "The link to the chip was lost: the port went away (a hang-up, or the adapter was unplugged)." +
               (failure.detail.empty() ? std::string() : " " + failure.detail);
    case FailureCause::Open:
        return "The port could not be opened" + (failure.detail.empty() ? std::string(".") : ": " + failure.detail);
    }
    return {};
}
