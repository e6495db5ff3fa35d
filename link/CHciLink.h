#pragma once

#include <cstdint>

#include "link/CommandFailure.h"
#include "link/HciPacket.h"

// One vendor command at a time to the chip and its event back, over whatever
// carries HCI packets (a serial line, the host's Bluetooth driver). The link
// opens its transport at the first command and closes it in Close or when it
// goes; the command and its answer are the one exchange's (CCommandExchange).
class CHciLink {
public:
    virtual ~CHciLink() = default;

    // response must hold RESPONSE_BUFFER_SIZE bytes. True when the answering
    // event (AnswerTo, with the echo the command asks for) arrived within
    // timeoutMs; its size is then in *responseLength.
    virtual bool Send(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
                      std::uint32_t timeoutMs, const CAnswerEcho& echo = {}) = 0;
    // Opens the transport if needed and brings the link in step; true when the
    // chip answered in time.
    virtual bool Synchronise() = 0;
    // Stops the link's threads, waits for them and closes the transport.
    virtual void Close() = 0;
    // RTS/CTS flow control from the next open on, where the transport has a
    // line to control; without the call the line has none.
    virtual void UseHardwareFlowControl() = 0;
    // From the next open on, only the host controller of this index, where
    // the transport reaches several; a serial line reaches one.
    virtual void UseController(int index) = 0;
    // Whether a write's answer is confirmed by an in-step exchange when the
    // command before had the same opcode (CCommandExchange); on unless the
    // caller reads back and compares everything it writes.
    virtual void ConfirmRepeatedAnswers(bool on) = 0;
    // Why the last Send or Synchronise failed; no cause after a success.
    virtual const CCommandFailure& LastFailure() const = 0;
};
