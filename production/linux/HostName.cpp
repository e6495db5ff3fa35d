/*
 * Returns the machine's host name, or an empty string on failure.
 */
#include "production/HostName.h"

#include <climits>
#include <unistd.h>

std::string HostName()
{
    // The last byte is kept out of the call and stays zero, so the name is terminated.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}
