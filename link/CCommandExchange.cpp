#include "link/CCommandExchange.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t SYNC_COMMAND[] = {OP_READ_LOCAL_VERSION & 0xFF, OP_READ_LOCAL_VERSION >> 8, 0x00};

} // namespace

namespace {

// An opcode and up to six echo bytes as one number.
std::uint64_t AskedKey(std::uint16_t opcode, const std::uint8_t* echo, int length)
{
    std::uint64_t key = opcode;
    for (int i = 0; i < length && i < 6; ++i)
        key = (key << 8) | echo[i];
    return key;
}

// What commands that went unanswered asked to be echoed, for as long as the
// process lives: their answers may still come, also to a later connection.
class CUnansweredRanges {
public:
    static CUnansweredRanges& Instance()
    {
        static CUnansweredRanges ranges;
        return ranges;
    }
    void Add(std::uint64_t key)
    {
        std::lock_guard lock(m_mutex);
        if (std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end())
            return;
        m_keys.push_back(key);
        if (m_keys.size() > KEPT)
            m_keys.erase(m_keys.begin());
    }
    bool Has(std::uint64_t key) const
    {
        std::lock_guard lock(m_mutex);
        return std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end();
    }

private:
    static constexpr std::size_t KEPT = 64;
    mutable std::mutex m_mutex;
    std::vector<std::uint64_t> m_keys;
};

} // namespace

CCommandExchange::CCommandExchange(Prepare prepare, Put put, CManualResetEvent& linkDown)
    : m_prepare(std::move(prepare)), m_put(std::move(put)), m_linkDown(linkDown)
{
}

void CCommandExchange::Connected()
{
    std::lock_guard lock(m_mutex);
    m_line = Line::Unknown;
    m_askedBefore = 0;
    m_asked = 0;
}

void CCommandExchange::ConfirmRepeatedAnswers(bool on)
{
    std::lock_guard lock(m_mutex);
    m_confirmRepeats = on;
}

void CCommandExchange::LoseStep()
{
    if (m_line == Line::InStep)
        m_line = Line::Unknown;
}

bool CCommandExchange::Send(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
                            std::uint32_t timeoutMs, const CAnswerEcho& echo)
{
    bool needsStep = false;
    {
        std::lock_guard lock(m_mutex);
        needsStep = m_line == Line::Unknown;
    }
    // Whether or not the chip answers it, the command goes out: a chip that
    // ignores the step still takes its commands. Only a link that could not
    // send at all stops here, and it has said so already.
    if (needsStep && !Synchronise() && m_putFailed)
        return false;
    return Exchange(command, length, response, responseLength, timeoutMs, echo, false);
}

bool CCommandExchange::Synchronise()
{
    return Exchange(SYNC_COMMAND, sizeof SYNC_COMMAND, nullptr, nullptr, SYNC_TIMEOUT_MS, {}, true);
}

void CCommandExchange::Begin(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
                             const CAnswerEcho& echo, bool synchronising, bool fresh)
{
    m_answered.Reset();
    m_prepare(command, length, fresh);
    m_opcodeBefore = m_opcode;
    m_opcode = CommandOpcode(command);
    m_synchronising = synchronising;
    m_echo = echo;
    if (!synchronising) {
        m_askedBefore = m_asked;
        m_asked = echo.length > 0 ? AskedKey(m_opcode, echo.bytes, echo.length) : 0;
    }
    m_response = response;
    m_responseLength = responseLength;
    m_passedOverSize = 0;
    m_tooLongSize = 0;
    m_state = State::Waiting;
}

void CCommandExchange::Await(std::uint32_t timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_receive) {
        {
            std::lock_guard lock(m_mutex);
            if (m_state != State::Waiting)
                return;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !m_receive(static_cast<std::uint32_t>(left.count())))
            return;
    }
    for (;;) {
        // A wake meant for the command before may still be on its way: only the state tells.
        m_answered.Reset();
        {
            std::lock_guard lock(m_mutex);
            if (m_state != State::Waiting)
                return;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        if (m_answered.WaitEither(m_linkDown, static_cast<std::uint32_t>(left.count()))
            != CManualResetEvent::WaitResult::First)
            return;
    }
}

bool CCommandExchange::Exchange(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
                                std::uint32_t timeoutMs, const CAnswerEcho& echo, bool synchronising)
{
    {
        std::lock_guard lock(m_mutex);
        // What arrived before this command (a late answer to an earlier one)
        // is not its answer; under the lock, so the reader holds none of it back.
        Begin(command, length, response, responseLength, echo, synchronising, true);
        m_timeoutMs = timeoutMs;
        m_failure = {};
    }
    const bool put = m_put();
    m_putFailed = !put;
    if (put)
        Await(timeoutMs);

    bool confirm = false;
    bool answered = false;
    {
        std::lock_guard lock(m_mutex);
        answered = Settle(put, synchronising);
        confirm = answered && m_confirmRepeats && !synchronising && echo.length == 0 && m_opcode == m_opcodeBefore &&
                  m_line != Line::ChipDeaf && !m_linkDown.IsSet();
        if (confirm) {
            // Straight on, under the same lock: an answer that comes meanwhile is kept.
            m_confirmation = CConfirmation{m_opcode, response, responseLength, false};
            Begin(SYNC_COMMAND, sizeof SYNC_COMMAND, nullptr, nullptr, {}, true, false);
        }
    }
    return confirm ? Confirm() : answered;
}

bool CCommandExchange::Confirm()
{
    const bool put = m_put();
    if (put)
        Await(SYNC_TIMEOUT_MS);
    std::lock_guard lock(m_mutex);
    Settle(put, true);
    const bool kept = !m_confirmation->spoilt;
    m_confirmation.reset();
    // The command was answered; only a later answer to it too long to keep spoils that.
    m_failure = {};
    if (!kept)
        m_failure = {FailureCause::BadAnswer, -1, 0, "a repeat of its answer was too long for any event"};
    return kept;
}

bool CCommandExchange::Settle(bool put, bool synchronising)
{
    const bool answered = put && m_state == State::Answered;
    m_failure = answered ? CCommandFailure {} : Unanswered(put);
    if (synchronising) {
        m_line = answered ? Line::InStep : Line::ChipDeaf;
    } else if (put && m_state == State::Waiting && !m_linkDown.IsSet()) {
        // Its answer may still come and be taken for the next command's.
        LoseStep();
        if (m_asked != 0)
            CUnansweredRanges::Instance().Add(m_asked);
    }
    // The caller's buffers are its own again: nothing late may land in them.
    m_state = State::Idle;
    m_response = nullptr;
    m_responseLength = nullptr;
    m_echo = {};
    return answered;
}

CCommandFailure CCommandExchange::Unanswered(bool put) const
{
    // The link has said why it could not put the command, or its controller went.
    if (!put)
        return m_failure.Failed() ? m_failure : CCommandFailure {FailureCause::LinkLost};
    if (m_tooLongSize > 0)
        return {FailureCause::BadAnswer, -1, 0,
                "an answer of " + std::to_string(m_tooLongSize) + " bytes, longer than any event"};
    if (m_linkDown.IsSet())
        return {FailureCause::LinkLost};
    if (m_passedOverSize > 0) {
        const int kept = std::min(m_passedOverSize, PASSED_OVER_KEPT);
        const std::string came = PacketText(m_passedOver, kept) + (kept < m_passedOverSize ? " ..." : "");
        if (kept > ECHO_OFFSET + 1) {
            const auto echoed = static_cast<std::uint16_t>(m_passedOver[ECHO_OFFSET] | (m_passedOver[ECHO_OFFSET + 1] << 8));
            char opcode[8];
            std::snprintf(opcode, sizeof opcode, "0x%04X", echoed);
            if (echoed == m_opcode)
                return {FailureCause::BadAnswer, -1, m_timeoutMs, "only an answer for another range came: " + came};
            return {FailureCause::BadAnswer, -1, m_timeoutMs,
                    std::string("only an answer echoing another command (") + opcode + ") came: " + came};
        }
        return {FailureCause::BadAnswer, -1, m_timeoutMs, "only an event that answers no command came: " + came};
    }
    return {FailureCause::NoAnswer, -1, m_timeoutMs};
}

void CCommandExchange::PassOver(int size)
{
    m_passedOverSize = size;
    std::memcpy(m_passedOver, m_event, static_cast<std::size_t>(std::min(size, PASSED_OVER_KEPT)));
}

bool CCommandExchange::EchoesAnEarlierRange(int size) const
{
    const std::uint8_t* echoed = OtherEcho(m_event, size, m_echo);
    if (echoed == nullptr)
        return false;
    const std::uint64_t key = AskedKey(m_opcode, echoed, m_echo.length);
    return key == m_askedBefore || CUnansweredRanges::Instance().Has(key);
}

bool CCommandExchange::AnswersTheCommandBefore(int size) const
{
    return m_opcodeBefore != 0 && AnswerTo(m_event, size, m_opcodeBefore) != AnswerKind::None;
}

void CCommandExchange::Keep(int size, std::uint8_t* response, int* responseLength)
{
    if (!response)
        return;
    std::memcpy(response, m_event, static_cast<std::size_t>(size));
    *responseLength = size;
}

bool CCommandExchange::Take(int size)
{
    if (m_state == State::Idle || m_state == State::Failed) {
        // An answer while none is awaited: the chip is a command behind.
        if (AnswerTo(m_event, size, m_opcode) != AnswerKind::None || AnswersTheCommandBefore(size))
            LoseStep();
        return false;
    }
    if (m_confirmation && m_state == State::Waiting &&
        AnswerTo(m_event, size, m_confirmation->opcode) == AnswerKind::Answer) {
        // Answers come in the order of their commands: the later is the confirmed command's own.
        if (size > RESPONSE_BUFFER_SIZE)
            m_confirmation->spoilt = true;
        else
            Keep(size, m_confirmation->response, m_confirmation->responseLength);
        return false;
    }
    AnswerKind kind = AnswerTo(m_event, size, m_opcode);
    // A late answer to an earlier read of the same opcode: not this one's.
    if (kind == AnswerKind::Answer && EchoesAnEarlierRange(size))
        kind = AnswerKind::None;
    const bool settles = kind == AnswerKind::Answer || (m_synchronising && kind == AnswerKind::Pending);
    if (!settles) {
        if (kind == AnswerKind::None && !m_synchronising && AnswersTheCommandBefore(size))
            LoseStep();
        // A Command Status that took the command says nothing against it.
        if (!m_synchronising && m_state == State::Waiting && kind != AnswerKind::Pending)
            PassOver(size);
        return false;
    }
    if (size > RESPONSE_BUFFER_SIZE) {
        // Too long to keep: the chip's answer cannot be trusted.
        if (m_state == State::Waiting) {
            m_state = State::Failed;
            m_tooLongSize = size;
        }
        return true;
    }
    // Of two answers that arrive together, the later is this command's and
    // the earlier a repeat of the last one's.
    Keep(size, m_response, m_responseLength);
    const bool first = m_state == State::Waiting;
    m_state = State::Answered;
    return first;
}
