#include "cli/CTerminalOperator.h"

#include <cctype>

#include "cli/CTerminalWriter.h"
#include "cli/Terminal.h"
#include "operator/CInterruptRequest.h"

namespace {
constexpr const char* QUESTION_PROMPT = " [y/N] ";
constexpr int ANSWER_LIMIT = 64;
// How often a waiting question looks for a stop; a person does not notice it.
constexpr int STOP_LOOK_MS = 100;
}

CTerminalOperator::CTerminalOperator(CTerminalWriter& writer, QuestionPolicy policy, std::FILE* answers,
                                     bool writeAnswers, const CInterruptRequest* interrupt)
    : m_writer(writer), m_policy(policy), m_answers(answers), m_bWriteAnswers(writeAnswers), m_interrupt(interrupt)
{
}

bool CTerminalOperator::Show(MessageKind kind, const std::string& text, const std::string& caption)
{
    std::lock_guard lock(m_mutex);
    Message message{kind, text, caption, false};
    if (kind == MessageKind::Question)
        message.answer = Answer(text);
    else
        m_writer.Line(text);
    m_messages.push_back(message);
    return message.answer;
}

std::vector<CTerminalOperator::Message> CTerminalOperator::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

bool CTerminalOperator::Answer(const std::string& text)
{
    switch (m_policy) {
    case QuestionPolicy::AnswerYes:
        m_writer.Line(text + QUESTION_PROMPT + "y");
        return true;
    case QuestionPolicy::AnswerNo:
        m_writer.Line(text + QUESTION_PROMPT + "n");
        return false;
    case QuestionPolicy::AskTerminal:
        break;
    }
    m_writer.Prompt(text + QUESTION_PROMPT);
    const bool yes = ReadAnswerLine();
    if (m_bWriteAnswers)
        m_writer.Line(yes ? "y" : "n");
    return yes;
}

// "y" or "yes" in any case is Yes; anything else, an empty line or the end of input, No.
bool CTerminalOperator::ReadAnswerLine()
{
    // The signals are taken by a thread of their own, so the read is not cut
    // short by one: it starts only once there is something to read.
    while (m_interrupt != nullptr) {
        if (m_interrupt->Requested()) {
            m_writer.Line("");
            return false;
        }
        if (WaitForInput(m_answers, STOP_LOOK_MS))
            break;
    }
    std::string line;
    int c;
    while ((c = std::fgetc(m_answers)) != EOF && c != '\n') {
        if (line.size() < ANSWER_LIMIT)
            line += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The end of input leaves the prompt's line open on the terminal.
    if (c == EOF && !m_bWriteAnswers)
        m_writer.Line("");
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line == "y" || line == "yes";
}

const char* MessageKindName(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Plain:
        return "plain";
    case MessageKind::Warning:
        return "warning";
    case MessageKind::Error:
        return "error";
    case MessageKind::Question:
        return "question";
    }
    return "plain";
}
