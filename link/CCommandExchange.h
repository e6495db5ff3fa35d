#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "link/CManualResetEvent.h"
#include "link/CommandFailure.h"
#include "link/HciPacket.h"

// One command and its answer, the same for every link: the command in flight,
// the caller's buffers, the rule that picks its answer out of whatever the
// transport assembles, and keeping the link in step. The link keeps only its
// transport (framing, threads, descriptors) and hands over every complete event.
//
// In step: before the first command of a connection, after a command timed
// out, and after an answer to an earlier command came in late, the next
// command is preceded by one Read Local Version Information; everything that
// arrives before its answer is dropped. A chip that does not answer it within
// SYNC_TIMEOUT_MS is not asked again on this connection.
//
// Confirmed: an answer that names nothing but its opcode (a write's) looks
// exactly like the answer to a command of the same opcode just before it, which
// a chip may send again. When the command before had that opcode, one Read
// Local Version Information follows the answer, and the last answer to the
// command that arrives ahead of its answer is the one handed on.
class CCommandExchange {
public:
    // Under the lock: ready the command for the transport. When fresh, forget
    // what waits from before and any event half assembled; when not, both stay,
    // since they may still be the last command's answer.
    using Prepare = std::function<void(const std::uint8_t* command, int length, bool fresh)>;
    // Outside the lock: put the readied command on its way; false when that
    // failed at once (the link has told the operator), so no answer is awaited.
    using Put = std::function<bool()>;

    CCommandExchange(Prepare prepare, Put put, CManualResetEvent& linkDown);

    CCommandExchange(const CCommandExchange&) = delete;
    CCommandExchange& operator=(const CCommandExchange&) = delete;

    // A new connection: nothing is known of what the line still carries.
    void Connected();
    // The command, after bringing the link in step if it may not be; true when
    // its answer (AnswerTo) came within timeoutMs, its size then in *responseLength.
    bool Send(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
              std::uint32_t timeoutMs, const CAnswerEcho& echo = {});
    // Brings the link in step now; true when the chip answered within SYNC_TIMEOUT_MS.
    bool Synchronise();

    // Why the last Send or Synchronise failed (the caller's thread only); no
    // cause after a success. The link notes what it finds itself (an open that
    // failed, a command it could not put) with NoteFailure.
    const CCommandFailure& Failure() const { return m_failure; }
    void NoteFailure(const CCommandFailure& failure) { m_failure = failure; }

    // The transport's side, under Mutex(): each event is assembled into
    // EventBuffer() (RESPONSE_BUFFER_SIZE bytes) and handed over with Take,
    // whose size may exceed the buffer. True when that settled the command in
    // flight; the transport then calls Wake outside the lock.
    std::mutex& Mutex() { return m_mutex; }
    std::uint8_t* EventBuffer() { return m_event; }
    bool Take(int size);
    void Wake() { m_answered.Set(); }

private:
    enum class State { Idle, Waiting, Answered, Failed };

    bool Exchange(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
                  std::uint32_t timeoutMs, const CAnswerEcho& echo, bool synchronising);
    // Under the lock: the command becomes the one in flight.
    void Begin(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
               const CAnswerEcho& echo, bool synchronising, bool fresh);
    // Waits until the command in flight is settled, the link went down or the time is over.
    void Await(std::uint32_t timeoutMs);
    // Under the lock, after the wait: whether the command was answered, and the
    // line's state that its outcome leaves.
    bool Settle(bool put, bool synchronising);
    // The answer just taken into the caller's buffers may be the last
    // command's again: follow it with an in-step exchange (see above). False
    // when an answer to the command that came meanwhile could not be kept.
    bool Confirm();
    // Whether the event answers the command before this one: it came late.
    bool AnswersTheCommandBefore(int size) const;
    // Copies the event into the buffers of the command it answers.
    void Keep(int size, std::uint8_t* response, int* responseLength);
    // Under the lock: an event that came while the command waited and did not answer it.
    void PassOver(int size);
    // Under the lock, for a command that got no answer it could use: why.
    CCommandFailure Unanswered(bool put) const;

    const Prepare m_prepare;
    const Put m_put;
    CManualResetEvent& m_linkDown;
    CManualResetEvent m_answered;

    std::mutex m_mutex;
    State m_state = State::Idle;
    std::uint16_t m_opcode = 0;
    std::uint16_t m_opcodeBefore = 0;
    bool m_synchronising = false;
    CAnswerEcho m_echo;
    // Null while synchronising: nobody reads that answer.
    std::uint8_t* m_response = nullptr;
    int* m_responseLength = nullptr;
    // While confirming: the command being confirmed and the caller's buffers, which
    // a later answer to it replaces; m_confirmSpoilt when that answer was too long.
    std::uint16_t m_confirming = 0;
    std::uint8_t* m_confirmResponse = nullptr;
    int* m_confirmResponseLength = nullptr;
    bool m_confirmSpoilt = false;
    std::uint8_t m_event[RESPONSE_BUFFER_SIZE] = {};
    bool m_inStep = false;
    bool m_syncUnanswered = false;
    // The last command could not be sent (the caller's thread only).
    bool m_putFailed = false;

    // What tells why the command in flight went unanswered: its wait, the last
    // event passed over meanwhile, the size of an answer too long to keep.
    std::uint32_t m_timeoutMs = 0;
    static constexpr int PASSED_OVER_KEPT = 24;
    std::uint8_t m_passedOver[PASSED_OVER_KEPT] = {};
    int m_passedOverSize = 0;
    int m_tooLongSize = 0;
    CCommandFailure m_failure;
};
