/*
 * Shortens a device path for display: "/dev/ttyS0" gives "ttyS0", while other paths stay whole.
 */
#include "app/ports/CPortSource.h"

#include <string_view>

std::string PortNameForPath(const std::string& path)
{
    const std::string_view prefix = PORT_PATH_PREFIX;
    // The strict size test returns a bare "/dev/" unchanged instead of an empty name.
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size());
    return path;
}
