// The Windows part of an immediate stop. An exclusive open ends with the
// process, so only the temporary file is left to remove.
#include "operator/ImmediateStop.h"

#include <windows.h>

void CImmediateStop::Run() noexcept
{
    for (auto& slot : m_ports)
        slot.store(NO_PORT);
    int set = SET;
    if (m_pathState.compare_exchange_strong(set, EMPTY))
        DeleteFileA(m_path);
}
