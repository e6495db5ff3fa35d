/*
 * Lists the ports on Windows by asking a temporary registry source.
 */
#include "app/ports/windows/CRegistryPortSource.h"
#include "cli/CliPorts.h"

std::vector<CPortEntry> ListSystemPorts()
{
    return CRegistryPortSource().Ports();
}
