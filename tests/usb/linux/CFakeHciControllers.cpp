#include "tests/usb/linux/CFakeHciControllers.h"

#include <chrono>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

CFakeController::CFakeController(int descriptor, Script script, bool answersVersion)
    : m_descriptor(descriptor), m_script(std::move(script)), m_answersVersion(answersVersion),
      m_thread(&CFakeController::Serve, this)
{
}

CFakeController::~CFakeController()
{
    // Shutting down our end wakes the serving thread with an end of input.
    shutdown(m_descriptor, SHUT_RDWR);
    m_thread.join();
    close(m_descriptor);
}

void CFakeController::Deliver(const Bytes& read)
{
    send(m_descriptor, read.data(), read.size(), MSG_NOSIGNAL);
}

void CFakeController::HangUp()
{
    shutdown(m_descriptor, SHUT_RDWR);
}

std::vector<Bytes> CFakeController::Packets() const
{
    std::lock_guard lock(m_mutex);
    return m_packets;
}

int CFakeController::VersionReads() const
{
    std::lock_guard lock(m_mutex);
    return m_versionReads;
}

void CFakeController::DeliverAheadOfNextAnswer(const Bytes& read)
{
    std::lock_guard lock(m_mutex);
    m_aheadOfNext.push_back(read);
}

bool CFakeController::WaitForPackets(std::size_t n) const
{
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, std::chrono::seconds(5), [&] { return m_packets.size() >= n; });
}

void CFakeController::Serve()
{
    std::uint8_t buffer[1024];
    for (;;) {
        const ssize_t n = recv(m_descriptor, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        const Bytes packet(buffer, buffer + n);
        // Read Local Version Information is the controller's own, answered as a
        // real one does, ahead of any repeat the script has in store.
        if (packet == Bytes {0x01, 0x01, 0x10, 0x00}) {
            std::vector<Bytes> ahead;
            {
                std::lock_guard lock(m_mutex);
                ++m_versionReads;
                ahead.swap(m_aheadOfNext);
            }
            for (const Bytes& read : ahead)
                Deliver(read);
            if (m_answersVersion)
                Deliver(EventPacket(CompleteEvent(0x1001, {0x06, 0x00, 0x00, 0x06, 0xFF, 0xFF, 0x00, 0x00})));
            continue;
        }
        std::vector<Bytes> ahead;
        {
            std::lock_guard lock(m_mutex);
            m_packets.push_back(packet);
            ahead.swap(m_aheadOfNext);
        }
        for (const Bytes& read : ahead)
            Deliver(read);
        m_arrived.notify_all();
        if (!m_script)
            continue;
        for (const Bytes& read : m_script(packet, *this))
            Deliver(read);
    }
}

std::shared_ptr<CFakeController> CFakeControllerSet::Last()
{
    std::lock_guard lock(mutex);
    return opened.empty() ? nullptr : opened.back();
}

std::vector<int> CFakeControllerSet::Attempts()
{
    std::lock_guard lock(mutex);
    return attempts;
}

NativeHandle CFakeProvider::OpenController(int index)
{
    std::lock_guard lock(m_set->mutex);
    m_set->attempts.push_back(index);
    if (!m_set->present.count(index))
        return NO_CONTROLLER;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return NO_CONTROLLER;
    m_set->opened.push_back(std::make_shared<CFakeController>(ends[1], m_set->script, m_set->answersVersion));
    return ends[0];
}

bool CFakeProvider::IsUp(NativeHandle, int index)
{
    std::lock_guard lock(m_set->mutex);
    return !m_set->down.count(index);
}

CHciControllerProvider::IoStatus CFakeProvider::WritePacket(NativeHandle controller, const std::uint8_t* packet,
                                                            int length)
{
    std::function<void(int)> after;
    {
        std::lock_guard lock(m_set->mutex);
        if (m_set->refuseWrites)
            return IoStatus::NotPermitted;
        after = m_set->afterWrite;
    }
    const IoStatus status = CLinuxHciSockets::WritePacket(controller, packet, length);
    if (after)
        after(static_cast<int>(controller));
    return status;
}

Bytes EventPacket(const Bytes& event)
{
    Bytes packet = {0x04};
    packet.insert(packet.end(), event.begin(), event.end());
    return packet;
}

Bytes CompleteEvent(std::uint16_t opcode, const Bytes& returnParams)
{
    Bytes event = {0x0E, static_cast<std::uint8_t>(4 + returnParams.size()), 0x01,
                   static_cast<std::uint8_t>(opcode & 0xFF), static_cast<std::uint8_t>(opcode >> 8), 0x00};
    event.insert(event.end(), returnParams.begin(), returnParams.end());
    return event;
}

std::vector<Bytes> AnswerEachCommand(const Bytes& packet, CFakeController&)
{
    if (packet.size() < 4 || packet[0] != 0x01)
        return {};
    return {EventPacket(CompleteEvent(static_cast<std::uint16_t>(packet[1] | packet[2] << 8)))};
}
