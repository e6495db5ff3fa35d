#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "link/windows/CDriverApi.h"

// A Bluetooth driver as the driver link sees it: devices by index, commands
// taken, events handed out by overlapped reads. Completes requests as the
// system does: at once, or later through the OVERLAPPED's event.
class CFakeDriver : public CDriverApi {
public:
    using Bytes = std::vector<std::uint8_t>;

    struct Request {
        DWORD code;
        Bytes input;
        DWORD outputLength;
    };

    explicit CFakeDriver(std::set<int> indices) : m_indices(std::move(indices)) {}

    // The answer to the next vendor command, handed out before the command's request returns.
    void AnswerNextCommand(Bytes event);
    // An event for the next read (or the one waiting now).
    void Deliver(Bytes event);
    // Returns once the link has handed this command to the driver: what is
    // delivered after it cannot be taken for something that came before it.
    void WaitForCommand(const Bytes& command);

    std::vector<std::string> NamesTried() const;
    std::vector<Request> Requests() const;
    int OpenCount() const;

    HANDLE Open(const char* name) override;
    DWORD Control(HANDLE device, DWORD code, const void* input, DWORD inputLength, void* output, DWORD outputLength,
                  DWORD* returned, OVERLAPPED* overlapped) override;
    DWORD Result(HANDLE device, OVERLAPPED* overlapped, DWORD* returned, bool wait) override;
    void Cancel(HANDLE device, OVERLAPPED* overlapped) override;
    DWORD ClearErrors(HANDLE device) override;
    void Close(HANDLE device) override;

private:
    // Under m_mutex: hands a waiting event to the pending read, if both are there.
    void CompleteRead();

    const std::set<int> m_indices;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_namesTried;
    std::vector<Request> m_requests;
    int m_open = 0;
    std::deque<Bytes> m_events;
    Bytes m_nextAnswer;
    OVERLAPPED* m_pendingRead = nullptr;
    std::uint8_t* m_readBuffer = nullptr;
    DWORD m_readCapacity = 0;
    // Requests that completed, with their results, until fetched.
    struct Done {
        OVERLAPPED* overlapped;
        DWORD result;
        DWORD count;
    };
    std::vector<Done> m_done;
};
