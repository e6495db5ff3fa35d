#pragma once

#include "sim/SimFault.h"

// A fault of this kind for the command with this index and opcode (-1: any).
inline SimFault MakeFault(SimFault::Kind kind, int index, int opcode = -1, int times = 1)
{
    SimFault fault;
    fault.kind = kind;
    fault.commandIndex = index;
    fault.opcode = opcode;
    fault.times = times;
    return fault;
}
