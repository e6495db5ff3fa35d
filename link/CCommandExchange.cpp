#include "link/CCommandExchange.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint16_t OpcodeOf(const std::uint8_t* command)
{
    return static_cast<std::uint16_t>(command[0] | (command[1] << 8));
}

} // namespace

CCommandExchange::CCommandExchange(Prepare prepare, Put put, CManualResetEvent& linkDown)
    : m_prepare(std::move(prepare)), m_put(std::move(put)), m_linkDown(linkDown)
{
}

void CCommandExchange::Connected()
{
    std::lock_guard lock(m_mutex);
    m_inStep = false;
    m_syncUnanswered = false;
}

bool CCommandExchange::Send(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
                            std::uint32_t timeoutMs, const CAnswerEcho& echo)
{
    bool needsStep = false;
    {
        std::lock_guard lock(m_mutex);
        needsStep = !m_inStep && !m_syncUnanswered;
    }
    // Whether or not the chip answers it, the command goes out as it always did;
    // unless the link could not send at all, which it has said already.
    if (needsStep && !Synchronise() && m_putFailed)
        return false;
    return Exchange(command, length, response, responseLength, timeoutMs, echo, false);
}

bool CCommandExchange::Synchronise()
{
    const std::uint8_t command[] = {OP_READ_LOCAL_VERSION & 0xFF, OP_READ_LOCAL_VERSION >> 8, 0x00};
    std::uint8_t answer[RESPONSE_BUFFER_SIZE];
    int answerLength = 0;
    const bool answered = Exchange(command, sizeof command, answer, &answerLength, SYNC_TIMEOUT_MS, {}, true);
    std::lock_guard lock(m_mutex);
    m_inStep = answered;
    m_syncUnanswered = !answered;
    return answered;
}

bool CCommandExchange::Exchange(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
                                std::uint32_t timeoutMs, const CAnswerEcho& echo, bool synchronising)
{
    m_answered.Reset();
    {
        std::lock_guard lock(m_mutex);
        // What arrived before this command (a late answer to an earlier one)
        // is not its answer; under the lock, so the reader holds none of it back.
        m_prepare(command, length);
        m_opcodeBefore = m_opcode;
        m_opcode = OpcodeOf(command);
        m_synchronising = synchronising;
        m_echo = echo;
        m_response = response;
        m_responseLength = responseLength;
        m_state = State::Waiting;
    }
    const bool put = m_put();
    m_putFailed = !put;
    if (put)
        m_answered.WaitEither(m_linkDown, timeoutMs);

    bool answered = false;
    {
        std::lock_guard lock(m_mutex);
        answered = put && m_state == State::Answered;
        // Its answer may still come and be taken for the next command's.
        if (put && m_state == State::Waiting && !m_linkDown.IsSet())
            m_inStep = false;
        // The caller's buffers are its own again: nothing late may land in them.
        m_state = State::Idle;
        m_response = nullptr;
        m_responseLength = nullptr;
        m_echo = {};
    }
    m_answered.Reset();
    return answered;
}

bool CCommandExchange::AnswersTheCommandBefore(int size) const
{
    return m_opcodeBefore != 0 && AnswerTo(m_event, size, m_opcodeBefore) != AnswerKind::None;
}

bool CCommandExchange::Take(int size)
{
    if (m_state == State::Idle || m_state == State::Failed) {
        // An answer while none is awaited: the chip is a command behind.
        if (AnswerTo(m_event, size, m_opcode) != AnswerKind::None)
            m_inStep = false;
        return false;
    }
    const AnswerKind kind = AnswerTo(m_event, size, m_opcode, m_echo);
    const bool settles = kind == AnswerKind::Answer || (m_synchronising && kind == AnswerKind::Pending);
    if (!settles) {
        if (kind == AnswerKind::None && !m_synchronising && AnswersTheCommandBefore(size))
            m_inStep = false;
        return false;
    }
    if (size > RESPONSE_BUFFER_SIZE) {
        // Too long to keep: the chip's answer cannot be trusted.
        if (m_state == State::Waiting)
            m_state = State::Failed;
        return true;
    }
    // Answers come in the order of their commands: of two answers that arrive
    // together, the later is this command's and the earlier a repeat of the last one's.
    std::memcpy(m_response, m_event, static_cast<std::size_t>(size));
    *m_responseLength = size;
    const bool first = m_state == State::Waiting;
    m_state = State::Answered;
    return first;
}
