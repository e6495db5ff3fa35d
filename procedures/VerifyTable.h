#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "procedures/CProcedureContext.h"
#include "procedures/VerifyVerdict.h"

class COperator;

// What a verification found, for the window's fields and the command line's output.
struct CVerifyOutcome {
    VerifyVerdict verdict = VERDICT_NONE;
    std::string resultText;        // the result field's text
    std::string deviceAddress;     // on a match: the device address the result text shows
    int mismatchAddress = -1;      // first differing byte, or -1
    char tableChars[2] = {0, 0};   // the table's pair there
    std::uint8_t chipByte = 0;     // the chip's byte there
};

// A differing run of bytes, for "verify --all".
struct CTableDifference {
    int start = 0;                 // first differing address
    int end = 0;                   // last differing address of the run
    std::string tableText;         // the table's characters for the run
    std::vector<std::uint8_t> chip;// the chip's bytes for the run
};

// Compares the first n table characters with the bytes; stops at the first
// difference, shows it to op (when given) as a warning and in *mismatch.
bool CompareTable(const char* table, const std::uint8_t* bytes, int n, std::string* mismatch, COperator* op);

// The comparison itself: reads the table extent and compares pair by pair, a
// pair with a single "*" never matching. differences, when given, receives
// every differing run. The read-back after a table write uses it too, so both
// verifications reach the same verdict on the same table and chip.
ProcedureResult CompareTableWithChip(const CProcedureContext& ctx, const char* table, int count, int sizeIndex,
                                     CVerifyOutcome& outcome, std::vector<CTableDifference>* differences);

// "E2PROM Verify" after the loaded-table check: reads the table extent and compares.
// Done on a match, Mismatch on a difference, Failed when the read failed,
// Refused (with a warning, nothing sent) for a table of no bytes. A table
// longer than the selected size is compared up to it, and the operator told.
ProcedureResult VerifyTable(const CProcedureContext& ctx, const char* table, int count, int sizeIndex,
                            CVerifyOutcome& outcome);

// Like VerifyTable, but collects every differing run (when differences is given)
// instead of only the first.
ProcedureResult VerifyTableAll(const CProcedureContext& ctx, const char* table, int count, int sizeIndex,
                               CVerifyOutcome& outcome, std::vector<CTableDifference>& differences);
