#include "link/CUartLink.h"

#include <algorithm>
#include <cstring>

#include "link/CPacketTrace.h"
#include "link/EventAssembly.h"
#include "operator/COperator.h"

namespace {

constexpr int READ_CHUNK_SIZE = 256;
// A line whose flow control takes none of a command's bytes for this long is stuck.
constexpr std::uint32_t WRITE_STALL_MS = 2000;

void RecordPacket(CPacketTrace* trace, bool received, const std::uint8_t* packet, int length)
{
    if (!trace)
        return;
    std::uint8_t line[COMMAND_BUFFER_SIZE + 1];
    line[0] = received ? H4_EVENT : H4_COMMAND;
    std::memcpy(line + 1, packet, static_cast<std::size_t>(length));
    trace->Record(received, line, static_cast<std::size_t>(length) + 1);
}

} // namespace

CUartLink::CUartLink(const std::string& portName, std::uint32_t speed, COperator& op, CPacketTrace* trace)
    : CUartLink(portName, speed, op, trace, CreateSerialPortFor(portName))
{
}

CUartLink::CUartLink(const std::string& portName, std::uint32_t speed, COperator& op, CPacketTrace* trace,
                     std::unique_ptr<CSerialPort> port)
    : m_portName(portName), m_speed(speed), m_op(op), m_trace(trace), m_port(std::move(port)),
      m_exchange([this](const std::uint8_t* command, int length, bool fresh) { PrepareCommand(command, length, fresh); },
                 [this] { return WriteCommand(); }, m_linkDown)
{
}

CUartLink::~CUartLink()
{
    // The reader uses this object: it must end before the object goes.
    Close();
}

bool CUartLink::Open(const std::string& portName, std::uint32_t speed)
{
    if (m_portOpen.load())
        return true;
    StopReader();

    const std::string& name = portName.empty() ? m_portName : portName;
    const std::uint32_t baud = portName.empty() || speed == 0 ? m_speed : speed;
    if (!m_port->Open(name)) {
        // The box's first line is the fixed message operators and scripts look for; the cause goes below it.
        const std::string reason = m_port->OpenFailureReason();
        m_op.Warning("Open " + name + " Fail!" + (reason.empty() ? "" : "\n" + reason));
        m_exchange.NoteFailure({FailureCause::Open, -1, 0, name + (reason.empty() ? "" : " (" + reason + ")")});
        return false;
    }
    const char* failure = nullptr;
    std::string refusal;
    switch (m_port->Configure(baud)) {
    case CSerialPort::ConfigureResult::Ok:
        break;
    case CSerialPort::ConfigureResult::GetStateFailed:
        failure = "Connect error! Couldn't get comm state!";
        break;
    case CSerialPort::ConfigureResult::SetStateFailed:
        failure = "Can't set com port status! Connect error";
        break;
    case CSerialPort::ConfigureResult::SpeedRefused:
        refusal = "Can't run " + name + " at " + std::to_string(baud) + " baud: the adapter cannot make that speed!";
        break;
    case CSerialPort::ConfigureResult::BuffersFailed:
        failure = "Can't setup in/out buffer! Connect error";
        break;
    case CSerialPort::ConfigureResult::MaskFailed:
        failure = "Can't set com mask! Connect error";
        break;
    }
    if (failure)
        refusal = failure;
    else if (m_hardwareFlowControl && !m_port->UseHardwareFlowControl())
        refusal = "Can't turn on RTS/CTS flow control on " + name + "! Connect error";
    if (!refusal.empty()) {
        m_port->Close();
        m_op.Warning(refusal);
        m_exchange.NoteFailure({FailureCause::Open, -1, 0, refusal});
        return false;
    }
    // Bytes waiting from an earlier user of the port answer nothing of ours.
    m_port->FlushInput();

    m_readerStop.Reset();
    m_linkDown.Reset();
    m_portOpen.store(true);
    m_callerReads = m_port->WatchesHangUp();
    if (m_callerReads)
        m_exchange.ReceiveOnCallersThread([this](std::uint32_t waitMs) { return ReceiveAnswer(waitMs); });
    else
        m_exchange.ReceiveOnCallersThread({});
    m_exchange.Connected();
    m_reader = std::thread(&CUartLink::ReaderThread, this);
    return true;
}

void CUartLink::UseHardwareFlowControl()
{
    m_hardwareFlowControl = true;
}

void CUartLink::ConfirmRepeatedAnswers(bool on)
{
    m_exchange.ConfirmRepeatedAnswers(on);
}

bool CUartLink::Send(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
                     std::uint32_t timeoutMs, const CAnswerEcho& echo)
{
    // A command is at least its opcode and length byte; framing adds one byte,
    // and a longer command cannot come from an 8-bit length.
    if (!command || !response || !responseLength || length < 3 || length >= COMMAND_BUFFER_SIZE)
        return false;
    m_exchange.NoteFailure({});
    if (!Open({}, 0))
        return false;
    TakeWaitingInput();
    return m_exchange.Send(command, length, response, responseLength, timeoutMs, echo);
}

bool CUartLink::Synchronise()
{
    m_exchange.NoteFailure({});
    if (!Open({}, 0))
        return false;
    TakeWaitingInput();
    return m_exchange.Synchronise();
}

void CUartLink::PrepareCommand(const std::uint8_t* command, int length, bool fresh)
{
    RecordPacket(m_trace, false, command, length);
    if (fresh) {
        // Where the caller reads, Send has just taken in what waited; flushing
        // again would only drop what it has not judged.
        if (!m_callerReads)
            m_port->FlushInput();
        StartEvent();
    }
    m_framedLength = FrameCommand(m_commandBuffer, command, length);
}

bool CUartLink::WriteCommand()
{
    // Under the lock: the reader closes a failed port under it, never while
    // a write is on it; an answer that comes meanwhile waits in the port.
    std::lock_guard lock(m_exchange.Mutex());
    if (!m_portOpen.load())
        return false;
    if (m_port->Write(m_commandBuffer, m_framedLength, m_linkDown, WRITE_STALL_MS))
        return true;
    if (!m_linkDown.IsSet())
        m_op.Warning("WriteFile error");
    return false;
}

void CUartLink::Close()
{
    m_readerStop.Set();
    StopReader();
}

void CUartLink::StopReader()
{
    // The reader may be showing a message at this moment; joining waits for it.
    if (m_reader.joinable())
        m_reader.join();
    m_portOpen.store(false);
    m_port->Close();
}

std::int16_t CUartLink::FrameCommand(std::uint8_t* out, const std::uint8_t* command, int length)
{
    out[0] = H4_COMMAND;
    // Send refuses lengths from COMMAND_BUFFER_SIZE up, so the shifted copy still fits.
    std::memcpy(out + 1, command, static_cast<std::size_t>(length));
    return static_cast<std::int16_t>(length + 1);
}

bool CUartLink::AssembleEvent(const std::uint8_t* chunk, int length, std::uint8_t* response, int* responseLength,
                              int* used)
{
    int dropped = 0;
    if (!m_indicatorDropped && length > 0) {
        // The indicator is not tested: only events come from the chip.
        m_indicatorDropped = true;
        dropped = 1;
    }
    int taken = 0;
    // A chunk of indicator plus a 6-byte event gives dropped 1, taken 6, *used 7.
    const bool complete = TakeEventBytes(chunk + dropped, length - dropped, response, m_assembled, &taken);
    *used = dropped + taken;
    if (!complete)
        return false;
    *responseLength = m_assembled;
    // Must follow the copy of m_assembled, which this zeroes; the next byte is then taken as an
    // indicator.
    StartEvent();
    return true;
}

void CUartLink::StartEvent()
{
    m_indicatorDropped = false;
    m_assembled = 0;
}

bool CUartLink::ReceiveAnswer(std::uint32_t waitMs)
{
    std::uint8_t chunk[READ_CHUNK_SIZE];
    {
        // The wait too is under the lock: the reader closes a failed port
        // under it, and a hang-up ends this wait at once as it wakes the reader.
        std::lock_guard lock(m_exchange.Mutex());
        if (!m_portOpen.load())
            return false;
        switch (m_port->WaitForInputFor(m_linkDown, waitMs)) {
        case CSerialPort::InputWait::TimedOut:
            return true;
        case CSerialPort::InputWait::Stopped:
            return false;
        case CSerialPort::InputWait::Readable: {
            const int n = m_port->ReadAvailable(chunk, READ_CHUNK_SIZE);
            if (n < 0)
                break;
            if (n > 0)
                TakeChunk(chunk, n);
            return true;
        }
        case CSerialPort::InputWait::Failed:
            break;
        }
    }
    // The port went: the reader sees it too and tells the operator, before the command fails.
    m_linkDown.Wait(waitMs);
    return false;
}

void CUartLink::TakeWaitingInput()
{
    if (!m_callerReads)
        return;
    std::uint8_t chunk[READ_CHUNK_SIZE];
    std::lock_guard lock(m_exchange.Mutex());
    if (!m_portOpen.load())
        return;
    for (int n = m_port->ReadAvailable(chunk, READ_CHUNK_SIZE); n > 0; n = m_port->ReadAvailable(chunk, READ_CHUNK_SIZE))
        TakeChunk(chunk, n);
}

void CUartLink::ReaderThread()
{
    if (m_callerReads) {
        if (m_port->WaitForHangUp(m_readerStop) != CSerialPort::InputWait::Stopped)
            ReportLostPort();
        return;
    }
    std::uint8_t chunk[READ_CHUNK_SIZE];
    bool failed = false;
    while (!failed) {
        const CSerialPort::InputWait wait = m_port->WaitForInput(m_readerStop);
        if (wait == CSerialPort::InputWait::Stopped)
            return;
        failed = wait == CSerialPort::InputWait::Failed;
        bool settled = false;
        if (!failed) {
            // The read happens under the lock, so that a Send either flushes
            // before it or finds its bytes already assembled for the old exchange.
            std::lock_guard lock(m_exchange.Mutex());
            const int n = m_port->ReadAvailable(chunk, READ_CHUNK_SIZE);
            failed = n < 0;
            if (n > 0)
                settled = TakeChunk(chunk, n);
        }
        // Outside the lock, which the woken Send takes next.
        if (settled)
            m_exchange.Wake();
    }
    ReportLostPort();
}

void CUartLink::ReportLostPort()
{
    // The port goes at once, not at the next command, and under the lock:
    // away from a Send that flushes it or writes on it (a write on a failed
    // port fails at once). The operator reads the link's message before the
    // procedure's.
    {
        std::lock_guard lock(m_exchange.Mutex());
        m_portOpen.store(false);
        m_port->Close();
    }
    m_op.Warning("Error in Communications!");
    m_linkDown.Set();
}

bool CUartLink::TakeChunk(const std::uint8_t* chunk, int length)
{
    // Also between commands: an answer then shows the chip a command behind.
    bool settled = false;
    while (length > 0) {
        int used = 0;
        int eventLength = 0;
        const bool complete = AssembleEvent(chunk, length, m_exchange.EventBuffer(), &eventLength, &used);
        used = std::clamp(used, 1, length);
        chunk += used;
        length -= used;
        if (!complete)
            continue;
        if (eventLength <= RESPONSE_BUFFER_SIZE)
            RecordPacket(m_trace, true, m_exchange.EventBuffer(), eventLength);
        settled = m_exchange.Take(eventLength) || settled;
    }
    return settled;
}
