#include "sim/CSimChip.h"

#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "sim/CChipModel.h"
#include "sim/CFaultPlan.h"
#include "sim/CFaultTable.h"
#include "sim/CH4CommandParser.h"
#include "sim/CPtyPair.h"
#include "sim/ImageFile.h"
#include "sim/LineSpeed.h"
#include "sim/LinkPath.h"
#include "sim/PreciseWait.h"

namespace {

// Each byte on the line is a start bit, eight data bits and a stop bit.
constexpr long long BITS_PER_BYTE = 10;
constexpr std::size_t READ_CHUNK = 4096;

} // namespace

class CSimChip::Impl {
public:
    explicit Impl(Options options) : m_options(std::move(options))
    {
        m_model.SetRestoreDelayMs(m_options.restoreDelayMs);
        m_wire.reserve(2 * CChipModel::MAX_EVENT_SIZE);
    }

    bool Start(std::string* error);
    void Stop();
    void HangUp();
    const std::string& SlavePath() const;

    std::vector<std::vector<std::uint8_t>> Commands() const
    {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }
    std::size_t CommandCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_commands.size();
    }
    void ClearCommands()
    {
        std::lock_guard lock(m_mutex);
        m_commands.clear();
        m_commandSpeeds.clear();
    }
    std::vector<unsigned> CommandSpeeds() const
    {
        std::lock_guard lock(m_mutex);
        return m_commandSpeeds;
    }

    void SaveImage()
    {
        if (m_options.imagePath.empty())
            return;
        // One save at a time, so an older snapshot never lands over a newer one.
        std::lock_guard lock(m_saveMutex);
        SaveImageFile(m_options.imagePath, m_model.Eeprom());
    }

    CChipModel m_model;
    CFaultTable m_faults;

private:
    void Serve();
    bool TakeRequests();
    void ReadAndAnswer();
    bool Answer(SimClock::time_point arrival);
    SimClock::time_point WireDeadline(SimClock::time_point arrival, std::size_t commandBytes) const;
    bool Send();
    bool WriteAll(const std::uint8_t* data, std::size_t n);
    void ReplacePty();

    const Options m_options;
    CWakeup m_wakeup;
    CPtyPair m_pty; // the serving thread's while it runs
    std::thread m_thread;

    std::mutex m_saveMutex;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // A path once added is never changed, so SlavePath() can hand out a reference.
    std::deque<std::string> m_slavePaths;
    std::vector<std::vector<std::uint8_t>> m_commands;
    std::vector<unsigned> m_commandSpeeds; // the line's speed as each command came in
    bool m_running = false;
    bool m_stopAsked = false;
    bool m_hangUpAsked = false;
    unsigned long m_hangUpsDone = 0;

    // The serving thread's working state, made once.
    CH4CommandParser m_parser;
    SimClock::time_point m_firstByte{};
    CFaultPlan m_plan;
    std::array<std::uint8_t, CChipModel::MAX_EVENT_SIZE> m_event{};
    std::vector<std::uint8_t> m_wire;
    std::array<std::uint8_t, READ_CHUNK> m_input{};
};

bool CSimChip::Impl::Start(std::string* error)
{
    if (m_thread.joinable())
        return true;
    if (!m_wakeup.IsValid()) {
        if (error)
            *error = "cannot make the wake-up descriptor";
        return false;
    }
    if (!m_options.imagePath.empty()) {
        std::vector<std::uint8_t> image = CChipModel::DefaultImage();
        bool missing = false;
        if (!LoadImageFile(m_options.imagePath, image, &missing, error))
            return false;
        m_model.SetEeprom(0, image);
    }
    if (!m_pty.Open(error))
        return false;
    if (!m_options.linkPath.empty() && !PointLink(m_options.linkPath, m_pty.SlavePath(), error)) {
        m_pty.Close();
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_slavePaths.push_back(m_pty.SlavePath());
        m_running = true;
        m_stopAsked = false;
        m_hangUpAsked = false;
    }
    m_parser.Reset();
    m_thread = std::thread(&Impl::Serve, this);
    return true;
}

void CSimChip::Impl::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopAsked = true;
    }
    m_wakeup.Signal();
    m_thread.join();
    m_wakeup.Drain();
    if (!m_options.linkPath.empty())
        RemoveLink(m_options.linkPath, m_pty.SlavePath());
    m_pty.Close();
    std::lock_guard lock(m_mutex);
    m_running = false;
    m_changed.notify_all();
}

void CSimChip::Impl::HangUp()
{
    std::unique_lock lock(m_mutex);
    if (!m_running)
        return;
    const unsigned long target = m_hangUpsDone + 1;
    m_hangUpAsked = true;
    m_wakeup.Signal();
    m_changed.wait(lock, [&] { return m_hangUpsDone >= target || !m_running; });
}

const std::string& CSimChip::Impl::SlavePath() const
{
    static const std::string none;
    std::lock_guard lock(m_mutex);
    return m_slavePaths.empty() ? none : m_slavePaths.back();
}

void CSimChip::Impl::Serve()
{
    UsePreciseTimers();
    for (;;) {
        pollfd fds[2] = {{m_wakeup.Fd(), POLLIN, 0}, {m_pty.Master(), POLLIN, 0}};
        const nfds_t count = m_pty.IsOpen() ? 2 : 1;
        if (poll(fds, count, -1) < 0 && errno != EINTR)
            return;
        if ((fds[0].revents & POLLIN) && !TakeRequests())
            return;
        if (count < 2 || !m_pty.IsOpen())
            continue;
        if (fds[1].revents & POLLIN) {
            ReadAndAnswer();
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
            // Not expected while the chip holds a slave descriptor; never spin on it.
            WaitUntil(SimClock::now() + std::chrono::milliseconds(10), m_wakeup.Fd());
        }
    }
}

// False when the thread is to end.
bool CSimChip::Impl::TakeRequests()
{
    m_wakeup.Drain();
    std::unique_lock lock(m_mutex);
    if (m_stopAsked)
        return false;
    if (m_hangUpAsked) {
        m_hangUpAsked = false;
        lock.unlock();
        ReplacePty();
        lock.lock();
        ++m_hangUpsDone;
        m_changed.notify_all();
    }
    return true;
}

void CSimChip::Impl::ReadAndAnswer()
{
    const ssize_t got = read(m_pty.Master(), m_input.data(), m_input.size());
    if (got <= 0)
        return;
    const auto now = SimClock::now();
    for (ssize_t i = 0; i < got; ++i) {
        if (m_parser.Idle())
            m_firstByte = now;
        if (m_parser.Push(m_input[static_cast<std::size_t>(i)]) && !Answer(m_firstByte)) {
            // Stopped or hung up in the middle: what else was read belongs to the old line.
            m_parser.Reset();
            return;
        }
    }
}

// False when the answer was cut short by a stop or a hang-up.
bool CSimChip::Impl::Answer(SimClock::time_point arrival)
{
    const std::uint8_t* command = m_parser.Command();
    const std::size_t length = m_parser.Length();
    std::size_t index = 0;
    const unsigned speed = ReadLineSpeed(m_pty.Master());
    {
        std::lock_guard lock(m_mutex);
        index = m_commands.size();
        m_commands.emplace_back(command, command + length);
        m_commandSpeeds.push_back(speed);
    }
    const std::uint16_t opcode = CChipModel::OpcodeOf(command);
    m_faults.Match(index, opcode, m_plan);
    if (m_plan.HangUp()) {
        ReplacePty();
        return false;
    }

    const int workMs = m_model.WorkMs(command, length);
    if (workMs > 0 && !WaitUntil(SimClock::now() + std::chrono::milliseconds(workMs), m_wakeup.Fd()))
        return false;

    std::size_t eventLength = 0;
    if (m_plan.FailsWithStatus()) {
        eventLength = CChipModel::StatusEvent(opcode, m_plan.StatusValue(), m_event.data());
    } else {
        const CChipModel::Result result = m_model.Execute(command, length, m_event.data());
        eventLength = result.eventLength;
        if (result.eepromChanged)
            SaveImage();
    }
    if (m_plan.NoAnswer())
        return true;
    if (m_plan.Any())
        eventLength = m_plan.ShapeEvent(command, m_event.data(), eventLength);
    m_plan.BuildWire(m_event.data(), eventLength, m_wire);

    SimClock::time_point deadline = WireDeadline(arrival, 1 + length);
    if (m_plan.LateMs() > 0)
        deadline = std::max(deadline, arrival + std::chrono::milliseconds(m_plan.LateMs()));
    if (deadline > arrival && !WaitUntil(deadline, m_wakeup.Fd()))
        return false;
    return Send();
}

// When the last byte of the answer would leave a real line: the command's
// bytes came in and the answer's go out at the speed the tool set.
SimClock::time_point CSimChip::Impl::WireDeadline(SimClock::time_point arrival, std::size_t commandBytes) const
{
    if (!m_options.pace)
        return arrival;
    const unsigned baud = ReadLineSpeed(m_pty.Master());
    if (baud == 0)
        return arrival;
    const long long bits = static_cast<long long>(commandBytes + m_wire.size()) * BITS_PER_BYTE;
    return arrival + std::chrono::nanoseconds(bits * 1000000000LL / baud);
}

bool CSimChip::Impl::Send()
{
    if (!m_plan.Split())
        return WriteAll(m_wire.data(), m_wire.size());
    std::size_t sent = 0;
    std::size_t chunk = 0;
    const std::vector<int>& chunks = m_plan.Chunks();
    while (sent < m_wire.size()) {
        if (sent > 0 && m_plan.SplitGapMs() > 0 &&
            !WaitUntil(SimClock::now() + std::chrono::milliseconds(m_plan.SplitGapMs()), m_wakeup.Fd()))
            return false;
        // The listed chunk sizes, then the rest in one piece (no list: byte by byte).
        std::size_t size = m_wire.size() - sent;
        if (chunks.empty())
            size = 1;
        else if (chunk < chunks.size() && chunks[chunk] > 0)
            size = std::min<std::size_t>(size, static_cast<std::size_t>(chunks[chunk]));
        ++chunk;
        if (!WriteAll(m_wire.data() + sent, size))
            return false;
        sent += size;
    }
    return true;
}

bool CSimChip::Impl::WriteAll(const std::uint8_t* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t done = write(m_pty.Master(), data, n);
        if (done > 0) {
            data += done;
            n -= static_cast<std::size_t>(done);
            continue;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0 && errno != EAGAIN)
            return false;
        // The tool's input queue is full: wait until it reads, or until asked to stop.
        pollfd fds[2] = {{m_wakeup.Fd(), POLLIN, 0}, {m_pty.Master(), POLLOUT, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (fds[0].revents & POLLIN)
            return false;
    }
    return true;
}

// The line is pulled: the new pseudo-terminal and the link are ready before
// the old master closes, so a tool that reacts to the hang-up finds the new port.
void CSimChip::Impl::ReplacePty()
{
    CPtyPair fresh;
    std::string error;
    const bool opened = fresh.Open(&error);
    if (opened) {
        if (!m_options.linkPath.empty())
            PointLink(m_options.linkPath, fresh.SlavePath(), &error);
        std::lock_guard lock(m_mutex);
        m_slavePaths.push_back(fresh.SlavePath());
    }
    m_pty.Close();
    if (opened)
        m_pty.TakeFrom(fresh);
    m_parser.Reset();
}

CSimChip::CSimChip() : CSimChip(Options{}) {}

CSimChip::CSimChip(Options options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

CSimChip::~CSimChip()
{
    Stop();
}

bool CSimChip::Start(std::string* error)
{
    return m_impl->Start(error);
}

void CSimChip::Stop()
{
    m_impl->Stop();
}

const std::string& CSimChip::SlavePath() const
{
    return m_impl->SlavePath();
}

void CSimChip::HangUp()
{
    m_impl->HangUp();
}

void CSimChip::AddFault(const SimFault& fault)
{
    m_impl->m_faults.Add(fault);
}

void CSimChip::ClearFaults()
{
    m_impl->m_faults.Clear();
}

std::vector<std::vector<std::uint8_t>> CSimChip::Commands() const
{
    return m_impl->Commands();
}

std::vector<unsigned> CSimChip::CommandSpeeds() const
{
    return m_impl->CommandSpeeds();
}

std::size_t CSimChip::CommandCount() const
{
    return m_impl->CommandCount();
}

void CSimChip::ClearCommands()
{
    m_impl->ClearCommands();
}

std::vector<std::uint8_t> CSimChip::Eeprom(std::size_t address, std::size_t n) const
{
    return m_impl->m_model.Eeprom(address, n);
}

void CSimChip::SetEeprom(std::size_t address, const std::vector<std::uint8_t>& bytes)
{
    m_impl->m_model.SetEeprom(address, bytes);
    m_impl->SaveImage();
}

std::vector<std::uint8_t> CSimChip::Memory(std::size_t address, std::size_t n) const
{
    return m_impl->m_model.Memory(address, n);
}

void CSimChip::SetMemory(std::size_t address, const std::vector<std::uint8_t>& bytes)
{
    m_impl->m_model.SetMemory(address, bytes);
}

std::vector<std::uint8_t> CSimChip::DefaultImage()
{
    return CChipModel::DefaultImage();
}

void CSimChip::SetRestoreDelayMs(int ms)
{
    m_impl->m_model.SetRestoreDelayMs(ms);
}
