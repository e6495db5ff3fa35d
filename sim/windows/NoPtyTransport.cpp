#include "sim/CChipTransport.h"

// Windows has no pseudo-terminals: the chip is served in-process there.
std::unique_ptr<CChipTransport> CreatePtyTransport(const std::string&, std::function<void(const std::string&)>)
{
    return nullptr;
}
