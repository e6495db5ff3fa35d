#include "procedures/VerifyTable.h"

#include <algorithm>
#include <cstdio>

#include "operator/COperator.h"
#include "procedures/ControllerInfo.h"
#include "procedures/FailureMessage.h"
#include "procedures/MismatchText.h"
#include "procedures/ReadEepromBlock.h"
#include "procedures/TableCut.h"

namespace {

constexpr int ADDRESS_BYTES = 6;

bool PairMatches(const char* table, int k, std::uint8_t chipByte)
{
    // Only a full "**" matches any byte. Other pairs are compared as text with uppercase digits,
    // so "5*" differs from 0x50 and "ab" from 0xAB.
    if (table[k] == '*' && table[k + 1] == '*')
        return true;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", chipByte);
    return digits[0] == table[k] && digits[1] == table[k + 1];
}

// The character index of the first pair at or after k that differs, or n.
int FindDifference(const char* table, const std::uint8_t* bytes, int k, int n)
{
    while (k < n && PairMatches(table, k, bytes[k / 2]))
        k += 2;
    return k;
}

// The device address, least significant byte first in the EEPROM; bytes the
// read did not reach show as "--".
std::string MatchText(const std::string& address)
{
    return "E2PROM Table Match! \nAddress = " + address + "\n";
}

} // namespace

ProcedureResult CompareTableWithChip(const CProcedureContext& ctx, const char* table, int count, int sizeIndex,
                                     CVerifyOutcome& outcome, std::vector<CTableDifference>* differences)
{
    outcome = CVerifyOutcome{};
    if (!IsEepromSizeIndex(sizeIndex) || count < 0)
        return ProcedureResult::Refused;

    // The lone last character of an odd count has no partner to compare.
    const int n = TableExtent(count, sizeIndex) & ~1;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n / 2));
    CCommandFailure failure;
    if (!ReadEepromBlock(ctx, bytes.data(), n / 2, &failure)) {
        if (ctx.StopAsked())
            return ProcedureResult::Interrupted;
        NoteFailure(ctx, failure);
        outcome.verdict = VERDICT_FAIL;
        outcome.resultText = FailureLines("Dump table fail!", failure);
        return ProcedureResult::Failed;
    }

    std::string mismatch;
    if (CompareTable(table, bytes.data(), n, &mismatch, &ctx.op)) {
        outcome.verdict = VERDICT_PASS;
        outcome.deviceAddress = LsbFirstAddressText(bytes.data(), std::min(n / 2, ADDRESS_BYTES));
        outcome.resultText = MatchText(outcome.deviceAddress);
        return ProcedureResult::Done;
    }

    const int k = FindDifference(table, bytes.data(), 0, n);
    outcome.verdict = VERDICT_FAIL;
    outcome.resultText = mismatch;
    outcome.mismatchAddress = k / 2;
    outcome.tableChars[0] = table[k];
    outcome.tableChars[1] = table[k + 1];
    outcome.chipByte = bytes[k / 2];

    if (differences) {
        int start = k;
        while (start < n) {
            CTableDifference difference;
            difference.start = start / 2;
            int end = start;
            while (end < n && !PairMatches(table, end, bytes[end / 2])) {
                difference.tableText.append(table + end, 2);
                difference.chip.push_back(bytes[end / 2]);
                end += 2;
            }
            difference.end = end / 2 - 1;
            differences->push_back(std::move(difference));
            start = FindDifference(table, bytes.data(), end, n);
        }
    }
    return ProcedureResult::Mismatch;
}

namespace {

// "E2PROM Verify" as the operator sees it: nothing read for an empty table, and
// a word when the table was cut to the selected size.
ProcedureResult VerifyAndTell(const CProcedureContext& ctx, const char* table, int count, int sizeIndex,
                              CVerifyOutcome& outcome, std::vector<CTableDifference>* differences)
{
    // Reset here as well, since the refusal below returns before CompareTableWithChip could clear
    // an earlier outcome.
    outcome = CVerifyOutcome{};
    // An invalid size index gets no warning here; CompareTableWithChip refuses it silently.
    if (IsEepromSizeIndex(sizeIndex) && RefuseEmptyTable(ctx, count, sizeIndex, "verify"))
        return ProcedureResult::Refused;
    const ProcedureResult result = CompareTableWithChip(ctx, table, count, sizeIndex, outcome, differences);
    if (result == ProcedureResult::Done || result == ProcedureResult::Mismatch)
        TellTableCut(ctx, count, sizeIndex, "compared");
    return result;
}

} // namespace

bool CompareTable(const char* table, const std::uint8_t* bytes, int n, std::string* mismatch, COperator* op)
{
    // Keeps table[k + 1] within n and lets the search end exactly on n, which the match test
    // relies on.
    n &= ~1;
    const int k = FindDifference(table, bytes, 0, n);
    if (k == n)
        return true;
    const std::string text = MismatchText(k / 2, table[k], table[k + 1], bytes[k / 2]);
    if (op)
        op->Warning(text);
    if (mismatch)
        *mismatch = text;
    return false;
}

ProcedureResult VerifyTable(const CProcedureContext& ctx, const char* table, int count, int sizeIndex,
                            CVerifyOutcome& outcome)
{
    return VerifyAndTell(ctx, table, count, sizeIndex, outcome, nullptr);
}

ProcedureResult VerifyTableAll(const CProcedureContext& ctx, const char* table, int count, int sizeIndex,
                               CVerifyOutcome& outcome, std::vector<CTableDifference>& differences)
{
    // CompareTableWithChip only appends, and leaves the list untouched on a match or a failed
    // read.
    differences.clear();
    return VerifyAndTell(ctx, table, count, sizeIndex, outcome, &differences);
}
