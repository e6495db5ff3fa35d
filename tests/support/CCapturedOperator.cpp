/*
 * Stands in for the user interface by recording messages and progress, and answers questions from
 * a script. Each class guards its state with its own mutex, so the core may call from its threads
 * while a test reads. Readers get copies, which later calls do not change.
 */
#include "tests/support/CCapturedOperator.h"

bool CCapturedOperator::Show(MessageKind kind, const std::string& text, const std::string& caption)
{
    std::lock_guard lock(m_mutex);
    m_messages.push_back({kind, text, caption});
    // Other kinds return false without using up a queued answer, so the queue lines up with the
    // questions alone.
    if (kind != MessageKind::Question)
        return false;
    if (m_answers.empty())
        return m_defaultAnswer;
    const bool yes = m_answers.front();
    m_answers.pop_front();
    return yes;
}

void CCapturedOperator::QueueAnswer(bool yes)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(yes);
}

void CCapturedOperator::SetDefaultAnswer(bool yes)
{
    std::lock_guard lock(m_mutex);
    m_defaultAnswer = yes;
}

std::vector<CCapturedOperator::Message> CCapturedOperator::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<std::string> CCapturedOperator::Texts() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> texts;
    for (const auto& m : m_messages)
        texts.push_back(m.text);
    return texts;
}

// Drops unused answers too, so none leaks into the next operation; the default answer stays as
// set.
void CCapturedOperator::Clear()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
    m_answers.clear();
}

void CCapturedProgress::SetRange(int low, int high)
{
    std::lock_guard lock(m_mutex);
    m_low = low;
    m_high = high;
}

void CCapturedProgress::SetPos(int pos)
{
    std::lock_guard lock(m_mutex);
    m_pos = pos;
    m_positions.push_back(pos);
}

int CCapturedProgress::Low() const { std::lock_guard lock(m_mutex); return m_low; }
int CCapturedProgress::High() const { std::lock_guard lock(m_mutex); return m_high; }
int CCapturedProgress::Pos() const { std::lock_guard lock(m_mutex); return m_pos; }

std::vector<int> CCapturedProgress::Positions() const
{
    std::lock_guard lock(m_mutex);
    return m_positions;
}

// Forgets the recorded positions but keeps the range and the last position, so Pos() still returns
// the old value until the next SetPos().
void CCapturedProgress::Clear()
{
    std::lock_guard lock(m_mutex);
    m_positions.clear();
}
