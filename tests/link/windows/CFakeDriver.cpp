/*
 * Plays the Bluetooth driver in memory. Control records commands and parks a read, CompleteRead
 * joins the parked read with the oldest queued event, and the outcome waits in m_done until Result
 * fetches it. All changing state is guarded by m_mutex, and m_changed wakes those who wait for a
 * command or a completion. The caller's buffer and OVERLAPPED are kept as bare pointers, so they
 * must live until the read has completed or been cancelled.
 */
#include "tests/link/windows/CFakeDriver.h"

#include <algorithm>
#include <cstring>

namespace {

// Any value that is not INVALID_HANDLE_VALUE names the fake's one device.
HANDLE const DEVICE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x7ac1));

} // namespace

// Holds one answer: a second call before the next command replaces the first, and an empty event
// counts as no answer.
void CFakeDriver::AnswerNextCommand(Bytes event)
{
    std::lock_guard lock(m_mutex);
    m_nextAnswer = std::move(event);
}

void CFakeDriver::Deliver(Bytes event)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
    CompleteRead();
}

std::vector<std::string> CFakeDriver::NamesTried() const
{
    std::lock_guard lock(m_mutex);
    return m_namesTried;
}

std::vector<CFakeDriver::Request> CFakeDriver::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int CFakeDriver::OpenCount() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

HANDLE CFakeDriver::Open(const char* name)
{
    std::lock_guard lock(m_mutex);
    // Noted before the comparison, so names that fail are listed as well.
    m_namesTried.push_back(name);
    for (int index : m_indices) {
        char expected[32];
        // The width is a minimum: index 3 gives 03, while index 100 keeps its three digits.
        std::snprintf(expected, sizeof expected, "\\\\.\\fBtUsb%02d", index);
        if (name == std::string(expected)) {
            ++m_open;
            return DEVICE;
        }
    }
    return INVALID_HANDLE_VALUE;
}

DWORD CFakeDriver::Control(HANDLE, DWORD code, const void* input, DWORD inputLength, void* output,
                           DWORD outputLength, DWORD* returned, OVERLAPPED* overlapped)
{
    std::lock_guard lock(m_mutex);
    const auto* in = static_cast<const std::uint8_t*>(input);
    const Bytes bytes(in, in + inputLength);
    *returned = 0;
    // Read Local Version Information is the controller's own, answered as a
    // real one does, and kept out of the requests the tests look at.
    if (code == 0x220004 && bytes == Bytes{0x01, 0x10, 0x00}) {
        // Two header bytes and 0x0C = 12 parameters, 14 bytes in all, with no 0x04 in front.
        m_events.push_back({0x0E, 0x0C, 0x01, 0x01, 0x10, 0x00, 0x06, 0x00, 0x00, 0x06, 0xFF, 0xFF, 0x00, 0x00});
        CompleteRead();
        SetEvent(overlapped->hEvent);
        return 0;
    }
    m_requests.push_back({code, bytes, outputLength});
    m_changed.notify_all();
    if (code == 0x220004) {
        if (!m_nextAnswer.empty()) {
            m_events.push_back(std::move(m_nextAnswer));
            // A moved-from vector has no promised content; clearing it makes sure the answer is
            // given only once.
            m_nextAnswer.clear();
            CompleteRead();
        }
        // A command completes on the spot: its outcome is the return value, and no entry goes into
        // m_done.
        SetEvent(overlapped->hEvent);
        return 0;
    }
    if (code != 0x220008)
        return ERROR_INVALID_FUNCTION;
    // There is room for one pending read; the next one takes over these three fields.
    m_pendingRead = overlapped;
    m_readBuffer = static_cast<std::uint8_t*>(output);
    m_readCapacity = outputLength;
    CompleteRead();
    // CompleteRead clears the pointer when an event was waiting, so a pointer still set means that
    // the read stays open.
    if (m_pendingRead)
        return ERROR_IO_PENDING;
    // Completed at once: the count is in the result as well.
    const auto found = std::find_if(m_done.begin(), m_done.end(), [&](const Done& d) { return d.overlapped == overlapped; });
    *returned = found->count;
    return 0;
}

// Searches everything recorded so far, so an equal command sent earlier satisfies it at once.
void CFakeDriver::WaitForCommand(const Bytes& command)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] {
        return std::any_of(m_requests.begin(), m_requests.end(),
                           [&](const Request& r) { return r.code == 0x220004 && r.input == command; });
    });
}

void CFakeDriver::CompleteRead()
{
    if (!m_pendingRead || m_events.empty())
        return;
    const Bytes event = std::move(m_events.front());
    m_events.pop_front();
    // An event longer than the read's buffer is cut to fit, and its rest is not kept for the next
    // read.
    const DWORD n = std::min<DWORD>(static_cast<DWORD>(event.size()), m_readCapacity);
    std::memcpy(m_readBuffer, event.data(), n);
    m_done.push_back({m_pendingRead, 0, n});
    SetEvent(m_pendingRead->hEvent);
    m_pendingRead = nullptr;
    m_changed.notify_all();
}

DWORD CFakeDriver::Result(HANDLE, OVERLAPPED* overlapped, DWORD* returned, bool wait)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto found =
            std::find_if(m_done.begin(), m_done.end(), [&](const Done& d) { return d.overlapped == overlapped; });
        if (found != m_done.end()) {
            *returned = found->count;
            // Copied before the erase, which invalidates the iterator. As the entry is gone
            // afterwards, each completion can be fetched once.
            const DWORD result = found->result;
            m_done.erase(found);
            return result;
        }
        if (!wait)
            return ERROR_IO_INCOMPLETE;
        // Waiting lets go of the mutex, so Deliver or Cancel can complete the read meanwhile.
        m_changed.wait(lock);
    }
}

void CFakeDriver::Cancel(HANDLE, OVERLAPPED* overlapped)
{
    std::lock_guard lock(m_mutex);
    // A read that has already completed keeps its result; only the one still pending is aborted,
    // with 0 bytes.
    if (m_pendingRead != overlapped)
        return;
    m_done.push_back({overlapped, ERROR_OPERATION_ABORTED, 0});
    SetEvent(overlapped->hEvent);
    m_pendingRead = nullptr;
    m_changed.notify_all();
}

DWORD CFakeDriver::ClearErrors(HANDLE)
{
    return 0;
}

void CFakeDriver::Close(HANDLE)
{
    std::lock_guard lock(m_mutex);
    --m_open;
}
