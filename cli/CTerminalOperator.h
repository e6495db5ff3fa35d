#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "operator/COperator.h"

class CInterruptRequest;
class CTerminalWriter;

// The message boxes on a terminal: each box's text on standard error, in the
// order shown. A question is put to the person at the terminal when there is
// one; otherwise it counts as No, unless every question is to be answered Yes.
class CTerminalOperator : public COperator {
public:
    enum class QuestionPolicy { AnswerYes, AskTerminal, AnswerNo };

    struct Message {
        MessageKind kind;
        std::string text;
        std::string caption;
        bool answer = false; // questions only
    };

    // answers: where a terminal's answer is read from (standard input).
    // writeAnswers: put a typed answer down after its question, for a standard
    // error that is no terminal and so did not see it echoed.
    // interrupt: a stop asked for while a question waits answers it No.
    CTerminalOperator(CTerminalWriter& writer, QuestionPolicy policy, std::FILE* answers, bool writeAnswers,
                      const CInterruptRequest* interrupt = nullptr);

    bool Show(MessageKind kind, const std::string& text, const std::string& caption) override;

    std::vector<Message> Messages() const;

private:
    bool Answer(const std::string& text);
    bool ReadAnswerLine();

    CTerminalWriter& m_writer;
    const QuestionPolicy m_policy;
    std::FILE* m_answers;
    const bool m_bWriteAnswers;
    const CInterruptRequest* const m_interrupt;
    // One box at a time, as the window shows them; also guards m_messages.
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
};

// The lower-case name of a message kind, as --json names it.
const char* MessageKindName(MessageKind kind);
