#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "device/LinkKind.h"
#include "operator/CInterruptRequest.h"
#include "procedures/InputChoices.h"

struct CCommandFailure;
class COperator;
class CProgress;
class CPacketTrace;
class CVendorDevice;

// The link settings every procedure hands to its device connection.
struct CLinkSettings {
    LinkKind kind = LINK_UART;
    std::string port;            // the serial port's device path
    std::uint32_t baud = BAUD_DEFAULT;
    bool hardwareFlowControl = false; // RTS/CTS; the window's links have none
    int controller = -1;         // USB: the driver's controller index; -1 the first that is up
    // The caller reads back and compares the whole written range before it
    // tells of success: a write answer that could be the last write's again
    // needs no confirming exchange, since a refused write fails that comparison.
    bool readBackDecides = false;
};

// What a procedure needs from its front end: where messages and progress go,
// and how to reach the chip.
struct CProcedureContext {
    COperator& op;
    CProgress& progress;
    CLinkSettings link;
    CPacketTrace* trace = nullptr;
    // Looked at between two commands; once set, nothing more is sent.
    const CInterruptRequest* interrupt = nullptr;
    // Where a failed command's cause is left for the front end (--json); may be absent.
    CCommandFailure* failure = nullptr;
    // The front end reads back and compares what this procedure writes (the
    // command line's default after write-table and write-eeprom), so a write
    // that went wrong is caught by that comparison as well.
    bool readBackFollows = false;

    // A fresh connection for the current link settings.
    std::unique_ptr<CVendorDevice> CreateDevice() const;
    bool StopAsked() const { return interrupt != nullptr && interrupt->Requested(); }
};

// How a procedure ended. The values are the command-line tool's exit statuses.
enum class ProcedureResult {
    Done = 0,     // finished (verify: the table matched)
    Failed = 1,   // link, chip or file failed
    Refused = 2,  // an input check failed; nothing was sent
    Mismatch = 3, // verification found a difference
    Declined = 4, // the operator answered No
    // Stopped on request after the command on the line; the front end tells
    // what was done (the command line ends with 128 + the signal's number).
    Interrupted = 5,
};

// How many table characters verification and writing take.
inline int TableExtent(int count, int sizeIndex)
{
    const int s = EepromSizeBytes(sizeIndex);
    return s < count / 2 ? 2 * s : count;
}
