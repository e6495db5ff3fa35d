/*
 * Works out how many table bytes fall outside the selected EEPROM size and words that for the
 * operator: a refusal before the work when no whole pair remains, a notice after it when bytes
 * were cut.
 */
#include "procedures/TableCut.h"

#include "operator/COperator.h"

int TableBytesLeftOut(int count, int sizeIndex)
{
    if (!IsEepromSizeIndex(sizeIndex) || count < 0)
        return 0;
    // The lone last character of an odd count is dropped before halving, so it never counts as a
    // byte left out.
    return (count & ~1) / 2 - TableExtent(count, sizeIndex) / 2;
}

bool RefuseEmptyTable(const CProcedureContext& ctx, int count, int sizeIndex, const char* work)
{
    if ((TableExtent(count, sizeIndex) & ~1) > 0)
        return false;
    ctx.op.Warning(std::string("The EEPROM table holds no bytes: there is nothing to ") + work + "!");
    return true;
}

void TellTableCut(const CProcedureContext& ctx, int count, int sizeIndex, const char* done)
{
    const int leftOut = TableBytesLeftOut(count, sizeIndex);
    if (leftOut <= 0)
        return;
    const int size = EepromSizeBytes(sizeIndex);
    ctx.op.Plain("The table holds " + std::to_string(size + leftOut) + " bytes, more than the " +
                 std::to_string(size / 1024) + "K EEPROM: only its first " + std::to_string(size) + " bytes were " +
                 done + ", the other " + std::to_string(leftOut) + " bytes of the table were left out.");
}
