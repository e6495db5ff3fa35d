#include "procedures/RestoreDefaults.h"

#include <algorithm>

#include "device/CVendorDevice.h"
#include "operator/COperator.h"
#include "operator/CProgress.h"
#include "procedures/FailureMessage.h"

namespace {
constexpr int RESTORE_STEP_SPAN = 100; // progress per restore step
constexpr std::uint8_t CLEAR_FILL = 0xFF;
}

ProcedureResult BackDefault(const CProcedureContext& ctx, bool withThirdStep)
{
    if (!ctx.op.Question("All settings you modify will be erased! \nAre you sure?", "Back Default"))
        return ProcedureResult::Declined;
    return RestoreDefaults(ctx, withThirdStep);
}

ProcedureResult RestoreDefaults(const CProcedureContext& ctx, bool withThirdStep)
{
    // The outcome shows on the progress bar only: it stops at the last step that succeeded.
    ctx.progress.SetPos(0);
    ctx.progress.SetRange(0, (withThirdStep ? 3 : 2) * RESTORE_STEP_SPAN);
    const auto device = ctx.CreateDevice();
    // No box tells a restore's outcome; the front end may tell the cause.
    const auto failed = [&] {
        NoteFailure(ctx, device->LastFailure());
        return ProcedureResult::Failed;
    };
    if (!device->RestoreDefaultsStep1())
        return failed();
    ctx.progress.SetPos(RESTORE_STEP_SPAN);
    if (ctx.StopAsked())
        return ProcedureResult::Interrupted;
    if (!device->RestoreDefaultsStep2(DEFAULTS_STEP_TIMEOUT_MS))
        return failed();
    ctx.progress.SetPos(2 * RESTORE_STEP_SPAN);
    if (withThirdStep) {
        if (ctx.StopAsked())
            return ProcedureResult::Interrupted;
        if (!device->RestoreDefaultsStep3(DEFAULTS_STEP_TIMEOUT_MS))
            return failed();
        ctx.progress.SetPos(3 * RESTORE_STEP_SPAN);
    }
    return ProcedureResult::Done;
}

ProcedureResult ClearLower3k(const CProcedureContext& ctx, const std::function<void()>& onConfirmed)
{
    if (!ctx.op.Question("Clear lower 3K E2PROM! \nAre you sure?", "Clear E2PROM"))
        return ProcedureResult::Declined;
    if (onConfirmed)
        onConfirmed();
    ctx.progress.SetRange(CLEAR_FIRST_ADDRESS, CLEAR_END_ADDRESS);
    ctx.progress.SetPos(CLEAR_FIRST_ADDRESS);

    std::uint16_t address = CLEAR_FIRST_ADDRESS;
    {
        const auto device = ctx.CreateDevice();
        std::uint8_t fill[CLEAR_CHUNK];
        std::fill(fill, fill + CLEAR_CHUNK, CLEAR_FILL);
        // Whatever the chip answers, the clear goes on.
        device->PrepareClear(CLEAR_PREPARE_VALUE);
        while (address < CLEAR_END_ADDRESS) {
            if (ctx.StopAsked())
                return ProcedureResult::Interrupted;
            if (!device->WriteEeprom(address, CLEAR_CHUNK, fill)) {
                TellFailure(ctx, MessageKind::Plain, "Clear EEPROM Fail!", device->LastFailure());
                break;
            }
            address += CLEAR_CHUNK;
            ctx.progress.SetPos(address);
        }
    }
    if (address < CLEAR_END_ADDRESS)
        return ProcedureResult::Failed;
    ctx.op.Plain("Clear lower 3K EEPROM OK!");
    return ProcedureResult::Done;
}
