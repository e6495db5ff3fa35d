#include "procedures/FailureMessage.h"

std::string FailureLines(const std::string& firstLine, const CCommandFailure& failure)
{
    const std::string why = FailureText(failure);
    return why.empty() ? firstLine : firstLine + "\n" + why;
}

void NoteFailure(const CProcedureContext& ctx, const CCommandFailure& failure)
{
    if (ctx.failure)
        *ctx.failure = failure;
}

void TellFailure(const CProcedureContext& ctx, MessageKind kind, const std::string& firstLine,
                 const CCommandFailure& failure)
{
    NoteFailure(ctx, failure);
    const std::string text = FailureLines(firstLine, failure);
    switch (kind) {
    case MessageKind::Error:
        ctx.op.Error(text);
        break;
    case MessageKind::Warning:
        ctx.op.Warning(text);
        break;
    default:
        ctx.op.Plain(text);
        break;
    }
}
