#include "cli/CliJson.h"

#include <cstdio>

CJson OutcomeJson(ProcedureResult result, const std::vector<CTerminalOperator::Message>& messages,
                  const CJson& fields)
{
    CJson object = CJson::object();
    object["schema"] = JSON_SCHEMA;
    object["ok"] = result == ProcedureResult::Done;
    object["exit"] = static_cast<int>(result);
    CJson shown = CJson::array();
    for (const auto& message : messages) {
        CJson entry = {{"kind", MessageKindName(message.kind)}, {"text", message.text}};
        if (!message.caption.empty())
            entry["caption"] = message.caption;
        if (message.kind == MessageKind::Question)
            entry["answer"] = message.answer ? "yes" : "no";
        shown.push_back(std::move(entry));
    }
    object["messages"] = std::move(shown);
    for (const auto& [key, value] : fields.items())
        object[key] = value;
    return object;
}

void AddFailureFields(CJson& fields, const CCommandFailure& failure)
{
    if (!failure.Failed())
        return;
    fields["cause"] = FailureCauseName(failure.cause);
    if (failure.status >= 0)
        fields["status"] = failure.status;
}

bool PrintOutput(const std::string& text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // The flush comes first in the chain so that it runs even after a short write; buffered text
    // may fail only here, on a full disk for example.
    return std::fflush(stdout) == 0 && written && std::ferror(stdout) == 0;
}

bool PrintJson(const CJson& object)
{
    // Texts from the chip or a file need not be UTF-8; such bytes are replaced, not fatal.
    return PrintOutput(object.dump(-1, ' ', false, CJson::error_handler_t::replace) + "\n");
}

void PrintRefusalJson(const std::string& reason)
{
    PrintJson(OutcomeJson(ProcedureResult::Refused, {}, {{"error", reason}}));
}
