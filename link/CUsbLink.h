#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "link/HciPacket.h"
#include "link/CHciControllerProvider.h"
#include "link/CHciLink.h"
#include "link/CCommandExchange.h"
#include "link/CManualResetEvent.h"

class COperator;
class CPacketTrace;

// One vendor command at a time to a chip behind the host's Bluetooth driver.
// The first controller that is up is opened at the first Send; a reader thread
// runs while it is open. Commands go out from the caller's thread.
class CUsbLink : public CHciLink {
public:
    // The two requests the driver takes.
    enum class ControlCode { SEND_HCI_COMMAND, READ_HCI_EVENT };

    // The controllers are the system's.
    CUsbLink(COperator& op, CPacketTrace* trace = nullptr);
    // The controllers come from provider.
    CUsbLink(COperator& op, CPacketTrace* trace, std::unique_ptr<CHciControllerProvider> provider);
    ~CUsbLink() override;

    CUsbLink(const CUsbLink&) = delete;
    CUsbLink& operator=(const CUsbLink&) = delete;

    // From now on Open takes only the controller of this index, when it is up;
    // without it, the first that is up.
    void UseController(int index) override;
    // Opens the first controller, by index from 0, that is up; true at once when open.
    bool Open();
    // response must hold RESPONSE_BUFFER_SIZE bytes. True when the answering
    // event (AnswerTo, with the echo the command asks for) arrived within
    // timeoutMs; its size is then in *responseLength.
    bool Send(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
              std::uint32_t timeoutMs, const CAnswerEcho& echo = {}) override;
    bool Synchronise() override;
    // Stops the reader, waits for it and closes the controller.
    void Close() override;
    // The driver carries whole packets: there is no line to control.
    void UseHardwareFlowControl() override {}
    void ConfirmRepeatedAnswers(bool on) override { m_exchange.ConfirmRepeatedAnswers(on); }
    const CCommandFailure& LastFailure() const override { return m_exchange.Failure(); }

    // One request to the controller: a command out (input: the command without
    // packet type), or an event in (output: at least MAX_EVENT_SIZE bytes, the
    // event without packet type). *returned is the size of the event read.
    CHciControllerProvider::IoStatus Control(ControlCode code, const std::uint8_t* input, int inputLength,
                                             std::uint8_t* output, int outputLength, int* returned);

private:
    void ReaderThread();
    // Adds a received chunk to the event being assembled in the exchange's
    // buffer; true when the event is complete, and m_eventSize is then its size.
    bool AssembleEvent(const std::uint8_t* chunk, int length);
    // Stops and joins the reader, also one that ended after a failure, and closes the controller.
    void StopReader();
    // Under the exchange's lock: keep the command; when fresh, forget what
    // waits on the controller from before.
    void PrepareCommand(const std::uint8_t* command, int length, bool fresh);
    // Hands the kept command to the controller; false when that failed (and said so).
    bool PutCommand();
    // Forgets whatever waits on the controller from before this command (under the exchange's lock).
    void DropWaitingPackets();
    // Marks the controller failed and tells the operator (reader thread or Send).
    void ReportFailure();

    COperator& m_op;
    CPacketTrace* m_trace;
    std::unique_ptr<CHciControllerProvider> m_provider;
    NativeHandle m_controller = CHciControllerProvider::NO_CONTROLLER;
    int m_chosenIndex = -1; // -1: the first that is up
    // False from the moment the controller failed.
    std::atomic<bool> m_open {false};

    CManualResetEvent m_stop;
    // Set when the controller failed, so a waiting Send need not run out its time.
    CManualResetEvent m_linkDown;

    // The command to hand over, and the event being assembled, under the exchange's lock.
    std::uint8_t m_pending[COMMAND_BUFFER_SIZE] = {};
    int m_pendingLength = 0;
    int m_assembled = 0;
    int m_eventSize = 0;
    // The command in flight and its answer, shared by Send and the reader.
    CCommandExchange m_exchange;

    std::thread m_reader;
};
