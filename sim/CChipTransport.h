#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sim/CChipLine.h"

// What carries the line between the tool and the chip: a pseudo-terminal, or
// a line inside this process. Serve runs on the chip's serving thread; Stop
// and RequestHangUp come from other threads.
class CChipTransport : public CChipWire {
public:
    // Makes the line; false with a reason.
    virtual bool Open(std::string* error) = 0;
    // Hands the tool's bytes to line as they come, until Stop.
    virtual void Serve(CChipLine& line) = 0;
    virtual void Stop() = 0;
    // Pulls the line as a fault would, and returns once it is done (or the chip stopped).
    virtual void RequestHangUp() = 0;
    // Lifts an exclusive open that a killed tool left on the line.
    virtual void ReleaseExclusive() {}
    // After Serve has ended.
    virtual void Close() = 0;
};

// The line on a pseudo-terminal, on systems that have them (else null). Each
// new slave's path is handed to newPath; linkPath, when given, is kept as a
// symlink to the current slave.
std::unique_ptr<CChipTransport> CreatePtyTransport(const std::string& linkPath,
                                                   std::function<void(const std::string&)> newPath);
