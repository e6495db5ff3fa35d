/*
 * Turns each packet handed to it into a btsnoop record: a 24-byte big-endian header, then the
 * packet's own bytes. Open must succeed first, since packets that arrive while no file is open are
 * dropped. A failed write does not reach the caller of Record; a flag remembers it until Close
 * reports it. One mutex guards both the file and that flag.
 */
#include "link/CBtsnoopTrace.h"

#include <chrono>

#include "link/HciPacket.h"

namespace {

constexpr char BTSNOOP_MAGIC[8] = {'b', 't', 's', 'n', 'o', 'o', 'p', '\0'};

// btsnoop stores every field big-endian.
void PutBigEndian(std::uint8_t* out, std::uint64_t value, int bytes)
{
    // Fills from the last byte back, lowest bits first: 1002 in 4 bytes becomes 00 00 03 EA.
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

std::int64_t NowSinceYearZeroUs()
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return sinceEpoch.count() + CBtsnoopTrace::EPOCH_OFFSET_US;
}

} // namespace

CBtsnoopTrace::~CBtsnoopTrace()
{
    Close();
}

bool CBtsnoopTrace::Open(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_file.reset(std::fopen(path.c_str(), "wb"));
    m_bWriteFailed = false;
    if (!m_file)
        return false;
    std::uint8_t header[FILE_HEADER_SIZE];
    for (std::size_t i = 0; i < sizeof BTSNOOP_MAGIC; ++i)
        header[i] = static_cast<std::uint8_t>(BTSNOOP_MAGIC[i]);
    PutBigEndian(header + 8, BTSNOOP_VERSION, 4);
    PutBigEndian(header + 12, DATALINK_H4, 4);
    // The flush makes a file that cannot be written fail here rather than at the first record.
    if (std::fwrite(header, 1, sizeof header, m_file.get()) != sizeof header || std::fflush(m_file.get()) != 0) {
        m_file.reset();
        return false;
    }
    return true;
}

void CBtsnoopTrace::Record(bool received, const std::uint8_t* packet, std::size_t length)
{
    if (!packet || length == 0)
        return;
    // A received event ends up with 1 | 2 = 3, a sent command with 2, received data with 1.
    std::uint32_t flags = received ? FLAG_RECEIVED : 0;
    if (packet[0] == H4_COMMAND || packet[0] == H4_EVENT)
        flags |= FLAG_COMMAND_OR_EVENT;

    std::uint8_t header[RECORD_HEADER_SIZE];
    PutBigEndian(header, length, 4);      // original length
    PutBigEndian(header + 4, length, 4);  // included length
    PutBigEndian(header + 8, flags, 4);
    PutBigEndian(header + 12, 0, 4);      // cumulative drops

    std::lock_guard lock(m_mutex);
    if (!m_file)
        return;
    // Stamped under the lock, so the records' times never run backwards.
    PutBigEndian(header + 16, static_cast<std::uint64_t>(NowSinceYearZeroUs()), 8);
    const bool written = std::fwrite(header, 1, sizeof header, m_file.get()) == sizeof header &&
                         std::fwrite(packet, 1, length, m_file.get()) == length &&
                         // Flushed at once: a run cut short still leaves a readable trace.
                         std::fflush(m_file.get()) == 0;
    if (!written)
        m_bWriteFailed = true;
}

bool CBtsnoopTrace::Close()
{
    std::lock_guard lock(m_mutex);
    if (!m_file)
        return !m_bWriteFailed;
    bool ok = !m_bWriteFailed;
    // release() gives up ownership first, so the file is closed only once and fclose's result can
    // be checked; the deleter would discard it.
    if (std::fclose(m_file.release()) != 0)
        ok = false;
    return ok;
}
