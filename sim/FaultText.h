#pragma once

#include <string>

#include "sim/SimFault.h"

// Reads a fault written as KIND[:KEY=VALUE]..., e.g.
// "status:opcode=0xFC29:value=0x01:times=1" or "split:index=0:chunks=1,3:gap=20".
// Kinds: noanswer, status, echo, event, short, split, late, garbage, hangup.
// Keys: index, opcode, times, value, data, chunks, gap, bytes, offset.
// False with a reason when the text is not such a fault.
bool ParseFaultText(const std::string& text, SimFault& fault, std::string* error);

// The help text for the notation above.
const char* FaultTextHelp();
