#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "link/CPacketTrace.h"

// Writes every packet into a btsnoop file (version 1, datalink H4), which
// protocol analysers decode. Records come from the procedure's thread and from
// the link's threads, so each is written whole under one lock.
class CBtsnoopTrace : public CPacketTrace {
public:
    static constexpr std::uint32_t BTSNOOP_VERSION = 1;
    static constexpr std::uint32_t DATALINK_H4 = 1002;
    static constexpr std::uint32_t FLAG_RECEIVED = 0x01;
    static constexpr std::uint32_t FLAG_COMMAND_OR_EVENT = 0x02;
    // Microseconds from midnight of 1 January of year 0 to the Unix epoch.
    static constexpr std::int64_t EPOCH_OFFSET_US = 0x00dcddb30f2f8000LL;
    static constexpr std::size_t FILE_HEADER_SIZE = 16;
    static constexpr std::size_t RECORD_HEADER_SIZE = 24;

    CBtsnoopTrace() = default;
    ~CBtsnoopTrace() override;

    CBtsnoopTrace(const CBtsnoopTrace&) = delete;
    CBtsnoopTrace& operator=(const CBtsnoopTrace&) = delete;

    // Creates (or empties) the file and writes its header. False when it cannot be written.
    bool Open(const std::string& path);
    // packet begins with its H4 type byte.
    void Record(bool received, const std::uint8_t* packet, std::size_t length) override;
    // Flushes and closes; false when any write failed since Open.
    bool Close();

private:
    struct CFileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    std::mutex m_mutex;
    std::unique_ptr<std::FILE, CFileCloser> m_file;
    bool m_bWriteFailed = false;
};
