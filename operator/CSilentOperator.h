#pragma once

#include <cstddef>

#include "operator/COperator.h"
#include "operator/CProgress.h"

// Counts the messages instead of showing them; questions are answered No.
class CSilentOperator : public COperator {
public:
    bool Show(MessageKind, const std::string&, const std::string&) override
    {
        ++m_nMessages;
        return false;
    }

    std::size_t m_nMessages = 0;
};

// A progress indicator nobody looks at.
class CSilentProgress : public CProgress {
public:
    void SetRange(int, int) override {}
    void SetPos(int) override {}
};
