#include "tablefile/SystemFile.h"

#include <atomic>

namespace {

std::atomic<long> g_injected[static_cast<int>(FileCall::COUNT)] = {};

} // namespace

void FailNextFileCall(FileCall call, long error)
{
    g_injected[static_cast<int>(call)].store(error);
}

long InjectedFileFailure(FileCall call)
{
    return g_injected[static_cast<int>(call)].exchange(0);
}
