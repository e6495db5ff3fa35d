#include "cli/CliJson.h"

#include <cstdio>

CJson OutcomeJson(ProcedureResult result, const std::vector<CTerminalOperator::Message>& messages,
                  const CJson& fields)
{
    CJson object = CJson::object();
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

void PrintJson(const CJson& object)
{
    // Texts from the chip or a file need not be UTF-8; such bytes are replaced, not fatal.
    const std::string text = object.dump(-1, ' ', false, CJson::error_handler_t::replace);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void PrintRefusalJson(const std::string& reason)
{
    PrintJson(OutcomeJson(ProcedureResult::Refused, {}, {{"error", reason}}));
}
