#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/HciPacket.h"
#include "link/CCommandExchange.h"
#include "link/CManualResetEvent.h"
#include "link/CSerialPort.h"

class COperator;
class CPacketTrace;

// One vendor command out and its event back over a serial port. The port is
// opened at the first Send; a writer and a reader thread run while it is open.
// Framing and assembly are left to the transport's hooks.
class CHciLink {
public:
    CHciLink(const std::string& portName, std::uint32_t speed, COperator& op, CPacketTrace* trace,
             std::unique_ptr<CSerialPort> port);
    virtual ~CHciLink();

    CHciLink(const CHciLink&) = delete;
    CHciLink& operator=(const CHciLink&) = delete;

    // RTS/CTS flow control from the next open on; without it the line has none.
    void UseHardwareFlowControl();
    // An empty portName means the link's own name and speed, a speed of 0 its own speed.
    bool Open(const std::string& portName, std::uint32_t speed);
    // response must hold RESPONSE_BUFFER_SIZE bytes. True when the answering
    // event (AnswerTo, with the echo the command asks for) arrived within
    // timeoutMs; its size is then in *responseLength.
    bool Send(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
              std::uint32_t timeoutMs, const CAnswerEcho& echo = {});
    // Opens the port if needed and brings the line in step (CCommandExchange);
    // true when the chip answered in time.
    bool Synchronise();
    // Stops both threads, waits for them and closes the port.
    void Close();
    // Why the last Send or Synchronise failed; no cause after a success.
    const CCommandFailure& LastFailure() const { return m_exchange.Failure(); }

    // Writes the framed command to out (COMMAND_BUFFER_SIZE bytes); answers its length.
    virtual std::int16_t FrameCommand(std::uint8_t* out, const std::uint8_t* command, int length);
    // Takes bytes of a received chunk into the event being assembled in
    // response and sets *used to how many it took. True when the event is
    // complete; *responseLength then holds its size, which exceeds
    // RESPONSE_BUFFER_SIZE for an event too long to be kept.
    virtual bool AssembleEvent(const std::uint8_t* chunk, int length, std::uint8_t* response, int* responseLength,
                               int* used);
    // Forgets any partly assembled event: the next byte begins a new one.
    virtual void StartEvent();

private:
    void WriterThread();
    void ReaderThread();
    // Assembles one received chunk and hands each complete event to the
    // exchange (under its lock); true when that settled the command in flight.
    bool TakeChunk(const std::uint8_t* chunk, int length);
    // Under the exchange's lock: frame the command for the writer; when fresh,
    // flush the input and forget the event being assembled first.
    void PrepareCommand(const std::uint8_t* command, int length, bool fresh);
    // Joins threads that ended after a failure of the port and closes it.
    void StopThreads();

    const std::string m_portName;
    const std::uint32_t m_speed;
    COperator& m_op;
    CPacketTrace* m_trace;
    std::unique_ptr<CSerialPort> m_port;
    bool m_hardwareFlowControl = false;
    // False from the moment the reader finds the port failed.
    std::atomic<bool> m_portOpen {false};

    CManualResetEvent m_writeRequest;
    CManualResetEvent m_writerStop;
    CManualResetEvent m_readerStop;
    // Set by the reader when the port failed, so a waiting Send need not run out its time.
    CManualResetEvent m_linkDown;
    // Set by the writer as it ends, so that the reader may close a failed port.
    CManualResetEvent m_writerDone;

    // The framed command for the writer, under the exchange's lock.
    std::uint8_t m_commandBuffer[COMMAND_BUFFER_SIZE] = {};
    std::int16_t m_framedLength = 0;
    // The command in flight and its answer, shared by Send, the writer and the reader.
    CCommandExchange m_exchange;

    std::thread m_writer;
    std::thread m_reader;
};
