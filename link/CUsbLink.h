#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "link/HciPacket.h"
#include "link/CHciControllerProvider.h"
#include "link/CManualResetEvent.h"

class COperator;
class CPacketTrace;

// One vendor command at a time to a chip behind the host's Bluetooth driver.
// The first controller that is up is opened at the first Send; a reader thread
// runs while it is open. Commands go out from the caller's thread.
class CUsbLink {
public:
    // The two requests the driver takes.
    enum class ControlCode { SEND_HCI_COMMAND, READ_HCI_EVENT };

    // The controllers are the system's.
    CUsbLink(COperator& op, CPacketTrace* trace = nullptr);
    // The controllers come from provider.
    CUsbLink(COperator& op, CPacketTrace* trace, std::unique_ptr<CHciControllerProvider> provider);
    virtual ~CUsbLink();

    CUsbLink(const CUsbLink&) = delete;
    CUsbLink& operator=(const CUsbLink&) = delete;

    // Opens the first controller, by index from 0, that is up; true at once when open.
    bool Open();
    // response must hold RESPONSE_BUFFER_SIZE bytes. True when the answering
    // event (the first Command Complete or Command Status for this command's
    // opcode) arrived within timeoutMs; its size is then in *responseLength.
    bool Send(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
              std::uint32_t timeoutMs);
    // Stops the reader, waits for it and closes the controller.
    void Close();

    // One request to the controller: a command out (input: the command without
    // packet type), or an event in (output: at least MAX_EVENT_SIZE bytes, the
    // event without packet type). *returned is the size of the event read.
    CHciControllerProvider::IoStatus Control(ControlCode code, const std::uint8_t* input, int inputLength,
                                             std::uint8_t* output, int outputLength, int* returned);

private:
    enum class Exchange { Idle, Waiting, Answered, Failed };

    void ReaderThread();
    // Adds a received chunk to the event being assembled for the command in
    // flight; true when the event is complete, and m_eventSize is then its
    // size. Between commands nothing is kept (under m_exchangeMutex).
    bool AssembleEvent(const std::uint8_t* chunk, int length);
    // Stops and joins the reader, also one that ended after a failure, and closes the controller.
    void StopReader();
    // Takes a complete event for the command in flight, or passes over it (under m_exchangeMutex).
    void TakeEvent();
    // Forgets whatever waits on the controller from before this command (under m_exchangeMutex).
    void DropWaitingPackets();
    // Marks the controller failed and tells the operator (reader thread or Send).
    void ReportFailure();

    COperator& m_op;
    CPacketTrace* m_trace;
    std::unique_ptr<CHciControllerProvider> m_provider;
    NativeHandle m_controller = CHciControllerProvider::NO_CONTROLLER;
    // False from the moment the controller failed.
    std::atomic<bool> m_open {false};

    CManualResetEvent m_stop;
    CManualResetEvent m_responseReady;
    // Set when the controller failed, so a waiting Send need not run out its time.
    CManualResetEvent m_linkDown;

    // The command in flight and its answer, shared by Send and the reader.
    std::mutex m_exchangeMutex;
    Exchange m_exchange = Exchange::Idle;
    std::uint8_t m_opcodeLow = 0;
    std::uint8_t m_opcodeHigh = 0;
    std::uint8_t* m_response = nullptr;
    int* m_responseLength = nullptr;
    // Event bytes received for the command in flight, also those past the response buffer.
    int m_assembled = 0;
    int m_eventSize = 0;

    std::thread m_reader;
};
