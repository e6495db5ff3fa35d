#pragma once

#include <cstdint>
#include <string>

// Why the last command failed, kept beside the booleans of the link and the
// device so that the procedures can tell the operator more than that it did.
enum class FailureCause {
    None,      // the command succeeded
    NoAnswer,  // nothing that answers it came within the time-out
    Refused,   // the chip answered with a failed status
    BadAnswer, // something came, but no answer that can be used: cut short, too long, another command's
    LinkLost,  // the port or the controller went away
    Open,      // the port or the controller could not be opened
};

struct CCommandFailure {
    FailureCause cause = FailureCause::None;
    // The HCI status of a refusal; -1 where there is none.
    int status = -1;
    // The wait that ran out (NoAnswer).
    std::uint32_t timeoutMs = 0;
    // What came (BadAnswer), or what stood in the way (Open, LinkLost), in the system's words.
    std::string detail;

    bool Failed() const { return cause != FailureCause::None; }
};

// The stable name of a cause, as --json gives it: "no-answer", "refused", "bad-answer", "link-lost", "open".
const char* FailureCauseName(FailureCause cause);

// The name of a Bluetooth HCI error code, as the Bluetooth SIG names it;
// empty for a code it does not name.
const char* HciErrorName(int status);

// The lines that say why, for the operator: below the procedure's own first line.
std::string FailureText(const CCommandFailure& failure);

// Up to limit bytes of a packet as hexadecimal pairs between blanks, "..." behind when cut.
std::string PacketText(const std::uint8_t* bytes, int size, int limit = 24);
