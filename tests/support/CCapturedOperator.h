#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "operator/COperator.h"
#include "operator/CProgress.h"

// Records every message box the core asks for, in order, from any thread.
// Questions are answered from a queue of answers, then by the default answer.
class CCapturedOperator : public COperator {
public:
    struct Message {
        MessageKind kind;
        std::string text;
        std::string caption;
    };

    bool Show(MessageKind kind, const std::string& text, const std::string& caption) override;

    void QueueAnswer(bool yes);
    void SetDefaultAnswer(bool yes);

    std::vector<Message> Messages() const;
    std::vector<std::string> Texts() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
    std::deque<bool> m_answers;
    bool m_defaultAnswer = true;
};

// Records the range and every position set.
class CCapturedProgress : public CProgress {
public:
    void SetRange(int low, int high) override;
    void SetPos(int pos) override;

    int Low() const;
    int High() const;
    int Pos() const;
    std::vector<int> Positions() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    int m_low = 0;
    int m_high = 100;
    int m_pos = 0;
    std::vector<int> m_positions;
};
