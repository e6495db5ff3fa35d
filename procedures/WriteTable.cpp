#include "procedures/WriteTable.h"

#include <algorithm>

#include "device/CVendorDevice.h"
#include "operator/COperator.h"
#include "operator/CProgress.h"
#include "procedures/MismatchText.h"
#include "procedures/TableRun.h"
#include "tablefile/TableFile.h"

namespace {

// The characters taken, pairs only: the lone last character of an odd count has no partner.
int WrittenExtent(const std::string& table, int sizeIndex)
{
    // No extent reaches beyond a full store, so a longer text changes nothing.
    const auto count = static_cast<int>(std::min<std::size_t>(table.size(), TABLE_TEXT_CAPACITY));
    return TableExtent(count, sizeIndex) & ~1;
}

} // namespace

ProcedureResult WriteTable(const CProcedureContext& ctx, const std::string& table, int sizeIndex,
                           const std::function<void()>& onConfirmed, int* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    if (!IsEepromSizeIndex(sizeIndex))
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
    {
        const auto device = ctx.CreateDevice();
        complete = ForEachTableRun(table.data(), n, [&](const CTableRun& run, int end) {
            if (!device->WriteEeprom(run.address, static_cast<std::uint8_t>(run.size), run.bytes)) {
                ctx.op.Plain("Write EEPROM Table Fail!");
                return false;
            }
            written += run.size;
            ctx.progress.SetPos(end);
            return true;
        });
    }
    if (bytesWritten)
        *bytesWritten = written;
    if (!complete)
        return ProcedureResult::Failed;
    ctx.op.Plain("Write Table OK!");
    return ProcedureResult::Done;
}

ProcedureResult VerifyWrittenTable(const CProcedureContext& ctx, const std::string& table, int sizeIndex,
                                   std::string& resultText)
{
    resultText.clear();
    if (!IsEepromSizeIndex(sizeIndex))
        return ProcedureResult::Refused;

    const int n = WrittenExtent(table, sizeIndex);
    ctx.progress.SetRange(0, n);
    ctx.progress.SetPos(0);

    const auto device = ctx.CreateDevice();
    ProcedureResult result = ProcedureResult::Done;
    ForEachTableRun(table.data(), n, [&](const CTableRun& run, int end) {
        std::uint8_t response[RETURN_PARAMS_CAPACITY];
        if (!device->ReadEeprom(run.address, static_cast<std::uint8_t>(run.size), response)) {
            resultText = "Dump table fail!";
            result = ProcedureResult::Failed;
            return false;
        }
        const std::uint8_t* chip = response + READ_DATA_SKIP;
        for (int i = 0; i < run.size; ++i) {
            if (chip[i] != run.bytes[i]) {
                const int address = run.address + i;
                resultText = MismatchText(address, table[2 * address], table[2 * address + 1], chip[i]);
                ctx.op.Warning(resultText);
                result = ProcedureResult::Mismatch;
                return false;
            }
        }
        ctx.progress.SetPos(end);
        return true;
    });
    return result;
}
