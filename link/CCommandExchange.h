#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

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

    // Outside the lock, on the caller's thread: bring in what the transport
    // has received, waiting at most waitMs for it, and hand each event over
    // with Take; false when the link is down.
    using Receive = std::function<bool(std::uint32_t waitMs)>;

    CCommandExchange(Prepare prepare, Put put, CManualResetEvent& linkDown);

    // From now on the caller's thread reads each answer itself (Receive), and
    // the transport's own thread hands over only what comes between commands.
    // Empty: the transport's thread reads everything and wakes the caller.
    void ReceiveOnCallersThread(Receive receive) { m_receive = std::move(receive); }

    CCommandExchange(const CCommandExchange&) = delete;
    CCommandExchange& operator=(const CCommandExchange&) = delete;

    // A new connection: nothing is known of what the line still carries.
    void Connected();
    // Whether an answer that names nothing but its opcode is confirmed (see
    // above). Off where the caller reads back the whole written range and
    // compares it before it tells of success: a write answer taken for the
    // wrong write then ends in a failed read-back, never in a false success.
    void ConfirmRepeatedAnswers(bool on);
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
    // The command in flight.
    enum class State { Idle, Waiting, Answered, Failed };
    // What is known of the line: whether an answer to an earlier command may
    // still come, and whether the chip answers the in-step exchange at all.
    enum class Line {
        Unknown, // a new connection, or a command timed out or was answered late: bring it in step
        InStep,  // the last in-step exchange was answered and nothing came late since
        ChipDeaf // the chip did not answer the in-step exchange: not asked again on this connection
    };
    // A confirmed command whose answer was handed on: a later answer to it
    // replaces that one in the caller's buffers; spoilt when it was too long.
    struct CConfirmation {
        std::uint16_t opcode = 0;
        std::uint8_t* response = nullptr;
        int* responseLength = nullptr;
        bool spoilt = false;
    };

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
    // An answer to an earlier command may still come: in step no more.
    void LoseStep();
    // Whether the event answers the command before this one: it came late.
    bool AnswersTheCommandBefore(int size) const;
    // Whether the event, an answer by its opcode, echoes a range that an
    // earlier command asked for and this one did not, and whose answer can
    // still be on its way: the command just before (a chip may send an answer
    // again), or one that went unanswered, also on an earlier connection.
    bool EchoesAnEarlierRange(int size) const;
    // Copies the event into the buffers of the command it answers.
    void Keep(int size, std::uint8_t* response, int* responseLength);
    // Under the lock: an event that came while the command waited and did not answer it.
    void PassOver(int size);
    // Under the lock, for a command that got no answer it could use: why.
    CCommandFailure Unanswered(bool put) const;

    const Prepare m_prepare;
    const Put m_put;
    Receive m_receive;
    CManualResetEvent& m_linkDown;
    CManualResetEvent m_answered;

    std::mutex m_mutex;
    State m_state = State::Idle;
    Line m_line = Line::Unknown;
    std::uint16_t m_opcode = 0;
    std::uint16_t m_opcodeBefore = 0;
    bool m_synchronising = false;
    CAnswerEcho m_echo;
    // Null while synchronising: nobody reads that answer.
    std::uint8_t* m_response = nullptr;
    int* m_responseLength = nullptr;
    std::optional<CConfirmation> m_confirmation;
    bool m_confirmRepeats = true;
    std::uint8_t m_event[RESPONSE_BUFFER_SIZE] = {};
    // What the command before and the command in flight asked to be echoed
    // (opcode and echo bytes; 0 for nothing).
    std::uint64_t m_askedBefore = 0;
    std::uint64_t m_asked = 0;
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
