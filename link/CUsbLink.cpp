#include "link/CUsbLink.h"

#include <algorithm>
#include <cstring>

#include "link/CPacketTrace.h"
#include "link/EventAssembly.h"
#include "operator/COperator.h"

namespace {

// The driver numbers at most this many controllers.
constexpr int CONTROLLER_COUNT = 255;

const char* const NO_PRIVILEGE_MESSAGE =
    "The tool needs the CAP_NET_RAW capability to send vendor commands to the Bluetooth controller.\n"
    "Run it as root, or grant it with: setcap cap_net_raw+ep <path of the executable>";

using IoStatus = CHciControllerProvider::IoStatus;

} // namespace

CUsbLink::CUsbLink(COperator& op, CPacketTrace* trace) : CUsbLink(op, trace, CreateHciControllerProvider()) {}

CUsbLink::CUsbLink(COperator& op, CPacketTrace* trace, std::unique_ptr<CHciControllerProvider> provider)
    : m_op(op), m_trace(trace), m_provider(std::move(provider)),
      m_exchange([this](const std::uint8_t* command, int length, bool fresh) { PrepareCommand(command, length, fresh); },
                 [this] { return PutCommand(); }, m_linkDown)
{
}

CUsbLink::~CUsbLink()
{
    // The reader uses this object: it must end before the object goes.
    Close();
}

void CUsbLink::UseController(int index)
{
    m_chosenIndex = index;
}

bool CUsbLink::Open()
{
    if (m_open.load())
        return true;
    StopReader();

    const bool chosen = m_chosenIndex >= 0;
    for (int index = chosen ? m_chosenIndex : 0; index < (chosen ? m_chosenIndex + 1 : CONTROLLER_COUNT); ++index) {
        const NativeHandle controller = m_provider->OpenController(index);
        if (controller == CHciControllerProvider::NO_CONTROLLER)
            continue;
        if (m_provider->IsUp(controller, index)) {
            m_controller = controller;
            break;
        }
        m_provider->CloseController(controller);
    }
    if (m_controller == CHciControllerProvider::NO_CONTROLLER) {
        m_op.Warning("No Bluetooth hardware detected!!");
        m_exchange.NoteFailure({FailureCause::Open, -1, 0, "no Bluetooth controller is up"});
        return false;
    }

    // A new reader begins with its events clear, whatever ended the last one.
    m_stop.Reset();
    m_linkDown.Reset();
    m_open.store(true);
    m_exchange.Connected();
    m_reader = std::thread(&CUsbLink::ReaderThread, this);
    return true;
}

bool CUsbLink::Send(const std::uint8_t* command, int length, std::uint8_t* response, int* responseLength,
                    std::uint32_t timeoutMs, const CAnswerEcho& echo)
{
    // A command is at least its opcode and length byte; the packet type goes ahead of it.
    if (!command || !response || !responseLength || length < 3 || length >= COMMAND_BUFFER_SIZE)
        return false;
    m_exchange.NoteFailure({});
    if (!Open())
        return false;
    return m_exchange.Send(command, length, response, responseLength, timeoutMs, echo);
}

bool CUsbLink::Synchronise()
{
    m_exchange.NoteFailure({});
    if (!Open())
        return false;
    return m_exchange.Synchronise();
}

void CUsbLink::PrepareCommand(const std::uint8_t* command, int length, bool fresh)
{
    // A late answer to an earlier command is not this one's.
    if (fresh) {
        DropWaitingPackets();
        m_assembled = 0;
    }
    m_pendingLength = length;
    std::memcpy(m_pending, command, static_cast<std::size_t>(length));
}

bool CUsbLink::PutCommand()
{
    const IoStatus sent = Control(ControlCode::SEND_HCI_COMMAND, m_pending, m_pendingLength, nullptr, 0, nullptr);
    if (sent == IoStatus::NotPermitted) {
        m_op.Warning(NO_PRIVILEGE_MESSAGE);
        m_exchange.NoteFailure({FailureCause::Open, -1, 0, "the tool may not send commands to the controller (CAP_NET_RAW)"});
    }
    else if (sent == IoStatus::Failed)
        ReportFailure();
    return sent == IoStatus::Done;
}

void CUsbLink::Close()
{
    StopReader();
}

void CUsbLink::StopReader()
{
    // Also a reader that lives on after a failed write must end here. It may
    // be showing a message at this moment; joining waits for it.
    m_stop.Set();
    if (m_reader.joinable())
        m_reader.join();
    m_open.store(false);
    if (m_controller != CHciControllerProvider::NO_CONTROLLER) {
        m_provider->CloseController(m_controller);
        m_controller = CHciControllerProvider::NO_CONTROLLER;
    }
}

IoStatus CUsbLink::Control(ControlCode code, const std::uint8_t* input, int inputLength, std::uint8_t* output,
                           int outputLength, int* returned)
{
    if (returned)
        *returned = 0;
    if (m_controller == CHciControllerProvider::NO_CONTROLLER)
        return IoStatus::Failed;
    std::uint8_t packet[1 + std::max(COMMAND_BUFFER_SIZE, MAX_EVENT_SIZE)];

    if (code == ControlCode::SEND_HCI_COMMAND) {
        if (!input || inputLength < 0 || inputLength >= COMMAND_BUFFER_SIZE)
            return IoStatus::Failed;
        // One write of the packet type and the command: the kernel takes whole packets.
        packet[0] = H4_COMMAND;
        std::memcpy(packet + 1, input, static_cast<std::size_t>(inputLength));
        if (m_trace)
            m_trace->Record(false, packet, static_cast<std::size_t>(inputLength) + 1);
        return m_provider->WritePacket(m_controller, packet, inputLength + 1);
    }

    int received = 0;
    const IoStatus status = m_provider->ReadPacket(m_controller, packet, MAX_EVENT_SIZE + 1, &received);
    if (status != IoStatus::Done || received < 1)
        return status;
    if (m_trace)
        m_trace->Record(true, packet, static_cast<std::size_t>(received));
    // Only events are asked for; anything else answers no command.
    if (packet[0] != H4_EVENT || !output)
        return IoStatus::Done;
    const int size = std::min(received - 1, outputLength);
    std::memcpy(output, packet + 1, static_cast<std::size_t>(size));
    if (returned)
        *returned = size;
    return IoStatus::Done;
}

void CUsbLink::ReaderThread()
{
    std::uint8_t chunk[MAX_EVENT_SIZE];
    for (;;) {
        const CManualResetEvent::WaitResult wait =
            m_stop.WaitWithDescriptor(m_controller, CManualResetEvent::Readiness::Readable,
                                      CManualResetEvent::INFINITE_WAIT);
        if (wait == CManualResetEvent::WaitResult::First)
            return;
        if (wait != CManualResetEvent::WaitResult::Second)
            break;
        bool settled = false;
        {
            // The read happens under the lock, so that a Send either drops a
            // waiting packet before it or finds it already passed over.
            std::lock_guard lock(m_exchange.Mutex());
            int count = 0;
            IoStatus status = Control(ControlCode::READ_HCI_EVENT, nullptr, 0, chunk, sizeof chunk, &count);
            if (status == IoStatus::Failed || status == IoStatus::NotPermitted)
                break;
            // Packets that wait behind an answer are read with it: a later
            // answer among them is the fresher one.
            while (status == IoStatus::Done && count > 0) {
                const bool answered = AssembleEvent(chunk, count) && m_exchange.Take(m_eventSize);
                settled = settled || answered;
                if (!settled)
                    break;
                status = Control(ControlCode::READ_HCI_EVENT, nullptr, 0, chunk, sizeof chunk, &count);
            }
            if (status == IoStatus::Failed)
                break;
        }
        if (settled)
            m_exchange.Wake();
    }
    ReportFailure();
}

void CUsbLink::ReportFailure()
{
    // Said once per failure, whether the reader or a write found it first.
    if (!m_open.exchange(false))
        return;
    m_op.Warning("Error in Communications!");
    m_linkDown.Set();
}

void CUsbLink::DropWaitingPackets()
{
    std::uint8_t chunk[MAX_EVENT_SIZE];
    int count = 0;
    while (Control(ControlCode::READ_HCI_EVENT, nullptr, 0, chunk, sizeof chunk, &count) == IoStatus::Done) {
    }
}

bool CUsbLink::AssembleEvent(const std::uint8_t* chunk, int length)
{
    int taken = 0;
    if (!TakeEventBytes(chunk, length, m_exchange.EventBuffer(), m_assembled, &taken))
        return false;
    // A read holds one packet: what follows the event in it is no event.
    m_eventSize = m_assembled;
    m_assembled = 0;
    return true;
}
