#pragma once

#include <functional>
#include <string>

#include "procedures/CProcedureContext.h"
#include "production/UnitRecord.h"

class CAddressPool;

// What a station gives for each unit.
struct CProgramRequest {
    std::string tablePath;
    int sizeIndex = 2;              // the EEPROM size selector's index ("4K")
    CAddressPool* pool = nullptr;   // no pool: the unit keeps its address
    std::string nameTemplate;       // empty: the unit keeps its name
    std::string logPath;            // empty: no record log
    int retries = 0;                // for each command that timed out or was refused
    std::string station;
    std::string version;            // the tool's, for the record
    // Called once the table and the other inputs have loaded, before the
    // question: false refuses the unit with nothing sent and no record (a
    // trace that cannot be made).
    std::function<bool()> inputsLoaded;
    // What standard output is to carry, given the record line, when the run
    // is ended at once (a second SIGINT); without it, the line itself.
    std::function<std::string(const std::string& line)> outputAtOnce;
};

// Programs one unit: brings the link in step, reads the unit's address, writes
// the table, takes an address from the pool and writes it, writes the name,
// then reads back the table extent, the address and the name and compares.
// Asks first (the table-writing question). Every unit that gets past the log
// check leaves one record, in the log and, for a pool that keeps records, in
// the pool; record receives it either way.
// Done when everything compared equal; Refused before anything was sent;
// Mismatch when the read-back differed; Failed otherwise; Declined on No.
ProcedureResult ProgramUnit(const CProcedureContext& ctx, const CProgramRequest& request, CUnitRecord& record);
