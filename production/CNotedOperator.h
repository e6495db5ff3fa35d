#pragma once

#include <mutex>
#include <string>

#include "operator/COperator.h"

// Passes every message on to the operator and keeps the last one's text, so
// a unit's record can say in the operator's own words why it failed.
class CNotedOperator : public COperator {
public:
    explicit CNotedOperator(COperator& op) : m_op(op) {}

    bool Show(MessageKind kind, const std::string& text, const std::string& caption) override
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_last = text;
        }
        return m_op.Show(kind, text, caption);
    }

    // The last text shown since the last call, or fallback when none was.
    std::string TakeLast(const std::string& fallback)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::string last = m_last.empty() ? fallback : m_last;
        m_last.clear();
        return last;
    }

private:
    COperator& m_op;
    std::mutex m_mutex;
    std::string m_last;
};
