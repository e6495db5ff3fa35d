/*
 * Returns the computer's NetBIOS name, or an empty string on failure.
 */
#include "production/HostName.h"

#include <windows.h>

std::string HostName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // Holds the buffer size going in and the name's length without terminator coming out.
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size))
        return {};
    return std::string(name, size);
}
