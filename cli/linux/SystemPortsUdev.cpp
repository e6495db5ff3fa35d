/*
 * Lists the ports on Linux by asking a temporary udev source.
 */
#include "app/ports/linux/CUdevPortSource.h"
#include "cli/CliPorts.h"

std::vector<CPortEntry> ListSystemPorts()
{
    return CUdevPortSource().Ports();
}
