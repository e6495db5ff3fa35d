#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "link/CCommandExchange.h"
#include "link/CHciLink.h"
#include "link/CManualResetEvent.h"
#include "link/CSerialPort.h"

class COperator;
class CPacketTrace;

// The serial link, in the framing of the HCI UART transport (H4): a command
// goes out behind the indicator 0x01, an event comes back behind one
// indicator byte. The port is opened at the first Send. The command is
// written, and where the port allows (WatchesHangUp) its answer read, on the
// caller's thread: one thread wakes per answer, as in the barest loop. A
// reader thread runs while the port is open, so that a port that goes away
// is reported at once, also between commands; it reads the answers itself
// where the port cannot be watched without reading it. What comes between
// commands is looked at before the next one goes out: a late answer.
class CUartLink : public CHciLink {
public:
    // The port that the platform (or a chip served in this process) opens for portName.
    CUartLink(const std::string& portName, std::uint32_t speed, COperator& op, CPacketTrace* trace = nullptr);
    CUartLink(const std::string& portName, std::uint32_t speed, COperator& op, CPacketTrace* trace,
              std::unique_ptr<CSerialPort> port);
    ~CUartLink() override;

    CUartLink(const CUartLink&) = delete;
    CUartLink& operator=(const CUartLink&) = delete;

    // An empty portName means the link's own name and speed, a speed of 0 its own speed.
    bool Open(const std::string& portName, std::uint32_t speed);
    bool Send(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
              std::uint32_t timeoutMs, const CAnswerEcho& echo = {}) override;
    bool Synchronise() override;
    void Close() override;
    void UseHardwareFlowControl() override;
    void UseController(int) override {}
    void ConfirmRepeatedAnswers(bool on) override;
    const CCommandFailure& LastFailure() const override { return m_exchange.Failure(); }

    // Writes the framed command to out (COMMAND_BUFFER_SIZE bytes); answers its length.
    std::int16_t FrameCommand(std::uint8_t* out, const std::uint8_t* command, int length);
    // Takes bytes of a received chunk into the event being assembled in
    // response and sets *used to how many it took. True when the event is
    // complete; *responseLength then holds its size, which exceeds
    // RESPONSE_BUFFER_SIZE for an event too long to be kept.
    bool AssembleEvent(const std::uint8_t* chunk, int length, std::uint8_t* response, int* responseLength, int* used);
    // Forgets any partly assembled event: the next byte begins a new one.
    void StartEvent();

private:
    void ReaderThread();
    // Assembles one received chunk and hands each complete event to the
    // exchange (under its lock); true when that settled the command in flight.
    bool TakeChunk(const std::uint8_t* chunk, int length);
    // Under the exchange's lock: frame the command; when fresh, flush the
    // input and forget the event being assembled first.
    void PrepareCommand(const std::uint8_t* command, int length, bool fresh);
    // Writes the framed command on the caller's thread; false when the port
    // failed or its flow control held the line (the operator is told).
    bool WriteCommand();
    // Joins a reader that ended after a failure of the port and closes it.
    void StopReader();
    // On the caller's thread, while a command waits: reads what came, at most
    // waitMs after the last byte; false when the port went down.
    bool ReceiveAnswer(std::uint32_t waitMs);
    // On the caller's thread before a command: hands over what came since the
    // last one, so that a late answer takes the line out of step first.
    void TakeWaitingInput();
    // The reader's end after a failure of the port: closed, told, and the wait released.
    void ReportLostPort();

    const std::string m_portName;
    const std::uint32_t m_speed;
    COperator& m_op;
    CPacketTrace* m_trace;
    std::unique_ptr<CSerialPort> m_port;
    bool m_hardwareFlowControl = false;
    // False from the moment the reader finds the port failed.
    std::atomic<bool> m_portOpen {false};
    // The caller's thread reads the answers; the reader only watches for a hang-up.
    bool m_callerReads = false;

    CManualResetEvent m_readerStop;
    // Set by the reader when the port failed, so a waiting Send need not run out its time.
    CManualResetEvent m_linkDown;

    // The framed command, under the exchange's lock.
    std::uint8_t m_commandBuffer[COMMAND_BUFFER_SIZE] = {};
    std::int16_t m_framedLength = 0;
    // The event being assembled, under the exchange's lock; begun afresh with each command.
    bool m_indicatorDropped = false;
    int m_assembled = 0; // event bytes received, also those past the response buffer
    // The command in flight and its answer, shared by Send and the reader.
    CCommandExchange m_exchange;

    std::thread m_reader;
};
