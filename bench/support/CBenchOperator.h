#pragma once

#include <cstdio>
#include <string>

#include "operator/COperator.h"

// Says yes to every question and shows only what went wrong, so a failed run
// is seen beside the figures without the boxes of every round (the dump's
// "is saved successfully!" comes as a warning).
class CBenchOperator : public COperator {
public:
    bool Show(MessageKind kind, const std::string& text, const std::string&) override
    {
        if ((kind == MessageKind::Warning || kind == MessageKind::Error) && text.find("successfully") == std::string::npos)
            std::fprintf(stderr, "message: %s\n", text.c_str());
        return true;
    }
};
