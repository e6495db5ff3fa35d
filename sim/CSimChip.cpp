/*
 * Joins the chip model, the fault table, the line logic and a transport into one simulated chip
 * behind a private implementation. Start loads the kept image, makes and opens the transport and
 * runs its Serve on a thread; Stop ends that thread before it closes the transport. The serving
 * thread and the callers share the model, the faults, the line and the port names, so inspection
 * and changes can go on while commands are answered.
 */
#include "sim/CSimChip.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "sim/CChipLine.h"
#include "sim/CChipModel.h"
#include "sim/CChipTransport.h"
#include "sim/CFaultTable.h"
#include "sim/CInProcessLine.h"
#include "sim/ImageFile.h"

class CSimChip::Impl {
public:
    // m_line is built from m_model, m_faults and m_options, so these must stay declared before it:
    // members are built in the order of their declaration, not of this list.
    explicit Impl(Options options)
        : m_options(std::move(options)),
          m_line(m_model, m_faults, m_options.pace, [this] { return SaveImage(); })
    {
        m_model.SetRestoreDelayMs(m_options.restoreDelayMs);
    }

    bool Start(std::string* error);
    void Stop();
    void HangUp();
    void ReleaseExclusive()
    {
        // There is no transport before the first Start, and the call then does nothing.
        if (m_transport)
            m_transport->ReleaseExclusive();
    }
    const std::string& SlavePath() const;
    CInProcessLine* InProcessLine() const { return m_inProcess; }

    bool SaveImage()
    {
        // Without a path there is nothing to save, which counts as success.
        if (m_options.imagePath.empty())
            return true;
        // One save at a time, so an older snapshot never lands over a newer one.
        std::lock_guard lock(m_saveMutex);
        std::string error;
        if (SaveImageFile(m_options.imagePath, m_model.Eeprom(), &error))
            return true;
        // A later save that succeeds leaves this text in place, so it tells of the last failure
        // and not of the last save.
        m_imageError = error;
        return false;
    }

    std::string ImageError()
    {
        std::lock_guard lock(m_saveMutex);
        return m_imageError;
    }

    const Options m_options;
    CChipModel m_model;
    CFaultTable m_faults;
    CChipLine m_line;

private:
    bool MakeTransport();
    void AddPath(const std::string& path);

    std::unique_ptr<CChipTransport> m_transport;
    CInProcessLine* m_inProcess = nullptr; // m_transport, when the line is in this process
    std::thread m_thread;

    std::mutex m_saveMutex;
    std::string m_imageError; // the last save that failed, under m_saveMutex
    mutable std::mutex m_mutex;
    // A path once added is never changed, so SlavePath() can hand out a reference.
    std::deque<std::string> m_slavePaths;
};

bool CSimChip::Impl::MakeTransport()
{
    // A restart reuses the transport, so an in-process chip keeps its port name and the pointer
    // InProcessLine() gave out stays valid for the chip's life.
    if (m_transport)
        return true;
    if (!m_options.inProcess)
        m_transport = CreatePtyTransport(m_options.linkPath, [this](const std::string& path) { AddPath(path); });
    // Where the system has no pseudo-terminals, the line is in this process.
    if (!m_transport) {
        auto line = std::make_unique<CInProcessLine>();
        // Taken before the move empties line; m_transport owns the object.
        m_inProcess = line.get();
        m_transport = std::move(line);
        // A name of its own per chip, so that several chips of one process stay apart.
        static std::atomic<unsigned> chips{0};
        AddPath(IN_PROCESS_PORT_PREFIX + std::to_string(++chips));
    }
    return true;
}

void CSimChip::Impl::AddPath(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    // Adding at the end of a deque leaves references to its elements valid, where a vector could
    // move them.
    m_slavePaths.push_back(path);
}

bool CSimChip::Impl::Start(std::string* error)
{
    // A Start while the chip already serves changes nothing and succeeds.
    if (m_thread.joinable())
        return true;
    if (!m_options.imagePath.empty()) {
        // The load works on a copy that begins as the default image, so a failed load leaves the
        // model's EEPROM as it was.
        std::vector<std::uint8_t> image = CChipModel::DefaultImage();
        bool missing = false;
        if (!LoadImageFile(m_options.imagePath, image, &missing, error))
            return false;
        m_model.SetEeprom(0, image);
    }
    // On failure no thread is running, so Start can be called again.
    if (!MakeTransport() || !m_transport->Open(error))
        return false;
    // Done before the thread exists, so it cannot run alongside Serve.
    m_line.Reset();
    m_thread = std::thread([this] { m_transport->Serve(m_line); });
    return true;
}

void CSimChip::Impl::Stop()
{
    if (!m_thread.joinable())
        return;
    // Stop makes Serve return, join waits until it has, and only then may Close clear what Serve
    // was using. After the join the thread is no longer joinable, so a second Stop does nothing
    // and a new Start is possible.
    m_transport->Stop();
    m_thread.join();
    m_transport->Close();
}

void CSimChip::Impl::HangUp()
{
    // The request is carried out by the serving thread, so without one there is nobody to ask.
    if (m_thread.joinable())
        m_transport->RequestHangUp();
}

const std::string& CSimChip::Impl::SlavePath() const
{
    // Gives the returned reference something that outlives the call when no path has been added
    // yet.
    static const std::string none;
    std::lock_guard lock(m_mutex);
    // The newest path is the current port; a reference taken earlier stays valid but keeps naming
    // the older one.
    return m_slavePaths.empty() ? none : m_slavePaths.back();
}

CSimChip::CSimChip() : CSimChip(Options{}) {}

CSimChip::CSimChip(Options options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

CSimChip::~CSimChip()
{
    // Destroying a std::thread that is still joinable ends the program, so the thread is joined
    // before m_impl goes.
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

void CSimChip::ReleaseExclusive()
{
    m_impl->ReleaseExclusive();
}

CInProcessLine* CSimChip::InProcessLine() const
{
    return m_impl->InProcessLine();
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
    return m_impl->m_line.Commands();
}

std::vector<std::vector<std::uint8_t>> CSimChip::StandardCommands() const
{
    return m_impl->m_line.StandardCommands();
}

std::vector<std::size_t> CSimChip::StandardCommandPositions() const
{
    return m_impl->m_line.StandardCommandPositions();
}

std::vector<unsigned> CSimChip::CommandSpeeds() const
{
    return m_impl->m_line.CommandSpeeds();
}

std::size_t CSimChip::CommandCount() const
{
    return m_impl->m_line.CommandCount();
}

void CSimChip::ClearCommands()
{
    m_impl->m_line.ClearCommands();
}

std::vector<std::uint8_t> CSimChip::Eeprom(std::size_t address, std::size_t n) const
{
    return m_impl->m_model.Eeprom(address, n);
}

void CSimChip::SetEeprom(std::size_t address, const std::vector<std::uint8_t>& bytes)
{
    m_impl->m_model.SetEeprom(address, bytes);
    // Saved at once, since the next Start loads the file over the model's EEPROM. A failure here
    // shows only in ImageError().
    m_impl->SaveImage();
}

std::vector<std::uint8_t> CSimChip::Memory(std::size_t address, std::size_t n) const
{
    return m_impl->m_model.Memory(address, n);
}

void CSimChip::SetMemory(std::size_t address, const std::vector<std::uint8_t>& bytes)
{
    // The image holds the EEPROM alone, so a change to the memory needs no save.
    m_impl->m_model.SetMemory(address, bytes);
}

std::string CSimChip::ImageError() const
{
    return m_impl->ImageError();
}

std::vector<std::uint8_t> CSimChip::DefaultImage()
{
    // Returned as a copy, so a caller can alter it without touching the image the restore steps
    // use.
    return CChipModel::DefaultImage();
}

void CSimChip::SetRestoreDelayMs(int ms)
{
    // The model keeps the delay in an atomic, so it can be changed while the chip serves.
    m_impl->m_model.SetRestoreDelayMs(ms);
}
