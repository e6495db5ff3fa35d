#include "procedures/WriteTable.h"

#include <algorithm>

#include "device/CVendorDevice.h"
#include "operator/COperator.h"
#include "operator/CProgress.h"
#include "procedures/FailureMessage.h"
#include "procedures/TableCut.h"
#include "procedures/VerifyTable.h"
#include "procedures/TableRun.h"
#include "tablefile/TableFile.h"

namespace {

// No extent reaches beyond a full store, so a longer text changes nothing.
int TableCount(const std::string& table)
{
    // The minimum is taken before the cast, so a huge text cannot overflow the int.
    return static_cast<int>(std::min<std::size_t>(table.size(), TABLE_TEXT_CAPACITY));
}

// The characters taken, pairs only: the lone last character of an odd count has no partner.
int WrittenExtent(const std::string& table, int sizeIndex)
{
    return TableExtent(TableCount(table), sizeIndex) & ~1;
}

} // namespace

ProcedureResult WriteTable(const CProcedureContext& ctx, const std::string& table, int sizeIndex,
                           const std::function<void()>& onConfirmed, int* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    if (!IsEepromSizeIndex(sizeIndex))
        return ProcedureResult::Refused;
    if (RefuseEmptyTable(ctx, TableCount(table), sizeIndex, "write"))
        return ProcedureResult::Refused;
    if (!ctx.op.Question("Write the selected file to E2PROM! \nAre you sure?", "Write E2PROM Table"))
        return ProcedureResult::Declined;

    const int n = WrittenExtent(table, sizeIndex);
    if (onConfirmed)
        onConfirmed();
    ctx.progress.SetRange(0, n);
    ctx.progress.SetPos(0);

    int written = 0;
    bool complete = false;
    bool stopped = false;
    {
        const auto device = ctx.CreateDevice();
        complete = ForEachTableRun(table.data(), n, [&](const CTableRun& run, int end) {
            if (ctx.StopAsked()) {
                stopped = true;
                return false;
            }
            if (!device->WriteEeprom(run.address, static_cast<std::uint8_t>(run.size), run.bytes)) {
                TellFailure(ctx, MessageKind::Plain, "Write EEPROM Table Fail!", device->LastFailure());
                return false;
            }
            written += run.size;
            ctx.progress.SetPos(end);
            return true;
        });
    }
    if (bytesWritten)
        *bytesWritten = written;
    if (stopped)
        return ProcedureResult::Interrupted;
    if (!complete)
        return ProcedureResult::Failed;
    ctx.op.Plain("Write Table OK!");
    TellTableCut(ctx, TableCount(table), sizeIndex, "written");
    return ProcedureResult::Done;
}

ProcedureResult VerifyWrittenTable(const CProcedureContext& ctx, const std::string& table, int sizeIndex,
                                   std::string& resultText)
{
    resultText.clear();
    CVerifyOutcome outcome;
    const ProcedureResult result =
        CompareTableWithChip(ctx, table.data(), TableCount(table), sizeIndex, outcome, nullptr);
    // On a match the outcome's text is the device address, which is not passed on.
    if (result != ProcedureResult::Done)
        resultText = outcome.resultText;
    return result;
}
