#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "link/linux/CLinuxHciSockets.h"

using Bytes = std::vector<std::uint8_t>;

// A controller on the far end of a SOCK_SEQPACKET socketpair: it records every
// packet the link writes and answers each with the reads its script returns.
class CFakeController {
public:
    // The reads to deliver for one packet from the link (each a whole packet, type byte first).
    using Script = std::function<std::vector<Bytes>(const Bytes& packet, CFakeController& controller)>;

    CFakeController(int descriptor, Script script, bool answersVersion = true);
    ~CFakeController();

    CFakeController(const CFakeController&) = delete;
    CFakeController& operator=(const CFakeController&) = delete;

    // Delivers one read to the link now.
    void Deliver(const Bytes& read);
    // The controller goes away: the link's end sees its descriptor fail.
    void HangUp();

    // The packets from the link, without the Read Local Version Information
    // that brings the link in step, which the controller answers itself.
    std::vector<Bytes> Packets() const;
    int VersionReads() const;
    // Delivers the read when the next command comes in, before its answer.
    void DeliverAheadOfNextAnswer(const Bytes& read);
    // Waits until n packets have come in (false if they do not within a few seconds).
    bool WaitForPackets(std::size_t n) const;

private:
    void Serve();

    const int m_descriptor;
    Script m_script;
    const bool m_answersVersion;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<Bytes> m_packets;
    int m_versionReads = 0;
    std::vector<Bytes> m_aheadOfNext;
    std::thread m_thread;
};

// The controllers of a test: which indices exist, which are up, what the
// link tried, and the script every new controller runs.
struct CFakeControllerSet {
    std::mutex mutex;
    std::set<int> present;
    std::set<int> down;
    std::vector<int> attempts;
    CFakeController::Script script;
    std::vector<std::shared_ptr<CFakeController>> opened;
    bool refuseWrites = false;
    // False: the controllers leave Read Local Version Information unanswered.
    bool answersVersion = true;
    // Runs after the command went out, before the write returns to the link.
    std::function<void(int linkEnd)> afterWrite;

    std::shared_ptr<CFakeController> Last();
    std::vector<int> Attempts();
};

// The link's view of a CFakeControllerSet: real packet I/O on the socketpair.
class CFakeProvider : public CLinuxHciSockets {
public:
    explicit CFakeProvider(std::shared_ptr<CFakeControllerSet> set) : m_set(std::move(set)) {}

    NativeHandle OpenController(int index) override;
    bool IsUp(NativeHandle controller, int index) override;
    IoStatus WritePacket(NativeHandle controller, const std::uint8_t* packet, int length) override;

private:
    std::shared_ptr<CFakeControllerSet> m_set;
};

// An H4 event packet: 0x04 then the event.
Bytes EventPacket(const Bytes& event);
// A Command Complete for opcode with status 0 and the given return parameters.
Bytes CompleteEvent(std::uint16_t opcode, const Bytes& returnParams = {});
// A script that answers each command with a Command Complete for its opcode, in one read.
std::vector<Bytes> AnswerEachCommand(const Bytes& packet, CFakeController&);
