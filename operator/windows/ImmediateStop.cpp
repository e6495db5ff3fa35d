// The Windows part of an immediate stop. An exclusive open ends with the
// process, and its line settings with it, so the temporary file and the
// prepared record are left.
#include "operator/ImmediateStop.h"

#include <windows.h>

namespace {

void WriteAll(HANDLE file, const char* text, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        DWORD written = 0;
        if (!WriteFile(file, text + done, static_cast<DWORD>(size - done), &written, nullptr) || written == 0)
            return;
        done += written;
    }
}

} // namespace

void CImmediateStop::Run() noexcept
{
    for (auto& slot : m_ports)
        slot.store(NO_PORT);
    int set = SET;
    if (m_pathState.compare_exchange_strong(set, EMPTY))
        DeleteFileA(m_path);
    set = SET;
    if (m_recordState.compare_exchange_strong(set, FILLING)) {
        if (m_logPath[0] != '\0') {
            const HANDLE log = CreateFileA(m_logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (log != INVALID_HANDLE_VALUE) {
                WriteAll(log, m_recordLine, m_recordLineSize);
                FlushFileBuffers(log);
                CloseHandle(log);
            }
        }
        WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), m_recordOutput, m_recordOutputSize);
    }
}
