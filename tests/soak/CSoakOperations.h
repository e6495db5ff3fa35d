#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "procedures/CProcedureContext.h"
#include "procedures/FieldProcedures.h"
#include "sim/SimFault.h"
#include "tests/soak/CFaultPicker.h"
#include "tests/soak/CStoreExpectation.h"

class CSimChip;
class CCapturedOperator;
class CCapturedProgress;

// What one operation did and what was wrong with it.
struct CSoakOutcome {
    int kind = 0;
    ProcedureResult result = ProcedureResult::Done;
    std::string what;                     // the operation and its arguments
    std::vector<SimFault> faults;         // the faults armed for it
    std::vector<std::string> violations;
};

// The random operations of the soak: each picks its arguments, arms faults for
// some of its commands, runs the core procedure against the simulated chip and
// checks its outcome against the chip's own EEPROM and memory.
class CSoakOperations {
public:
    enum Kind {
        READ_EEPROM, READ_MEMORY, WRITE_EEPROM, WRITE_MEMORY, CHANGE_NAME, BULK_READ,
        VERIFY_TABLE, WRITE_TABLE, DUMP, RESTORE_DEFAULTS, CLEAR_LOWER_3K, KIND_COUNT
    };

    CSoakOperations(CSimChip& chip, SoakRandom& random, CFaultPicker& faults, const CProcedureContext& ctx,
                    CCapturedOperator& op, CCapturedProgress& progress, std::string folder);

    static const char* KindName(int kind);

    // Picks an operation by weight and runs it.
    CSoakOutcome RunOne();

private:
    void Run(int kind, CSoakOutcome& outcome);
    void ReadRangeOp(RangeTarget target, CSoakOutcome& outcome);
    void WriteRangeOp(RangeTarget target, CSoakOutcome& outcome);
    void ChangeNameOp(CSoakOutcome& outcome);
    void BulkReadOp(CSoakOutcome& outcome);
    void VerifyTableOp(CSoakOutcome& outcome);
    void WriteTableOp(CSoakOutcome& outcome);
    void DumpOp(CSoakOutcome& outcome);
    void RestoreOp(CSoakOutcome& outcome);
    void ClearOp(CSoakOutcome& outcome);

    // Arms faults for some of the operation's commands (indexes 0 to commands - 1).
    // Commands from firstLong on wait the long restore time-out.
    void ArmFaults(int commands, int readBytes, CSoakOutcome& outcome, int firstLong = -1);

    // Compares both stores with what the operation may have done to them.
    void CheckStores(const CStoreExpectation& eeprom, const CStoreExpectation& memory, bool succeeded,
                     CSoakOutcome& outcome) const;
    // The operation's messages must include text (failure reports) or end with it (success reports).
    void CheckReported(const std::string& text, CSoakOutcome& outcome) const;
    void CheckNothingSent(CSoakOutcome& outcome) const;
    // A table that holds no byte within extent n is refused before anything is
    // sent, saying there is nothing to work on; true when it was such a table.
    bool CheckEmptyTableRefused(int n, const char* work, CSoakOutcome& outcome) const;

    int Uniform(int low, int high);
    bool OneIn(int n) { return Uniform(1, n) == 1; }
    std::vector<std::uint8_t> RandomBytes(int n);
    std::string RandomSizedTable(int sizeIndex, const std::vector<std::uint8_t>& eeprom, int& count);

    CSimChip& m_chip;
    SoakRandom& m_random;
    CFaultPicker& m_faults;
    const CProcedureContext& m_ctx;
    CCapturedOperator& m_op;
    CCapturedProgress& m_progress;
    std::string m_folder;
    int m_nDumps = 0;
};

// Violation text helper: the first position where two byte runs differ, or -1.
int FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);
