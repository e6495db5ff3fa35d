/*
 * Finds a port's path by comparing names in upper case on both sides.
 */
#include "cli/CliPorts.h"

#include <algorithm>
#include <cctype>

namespace {

std::string UpperCase(std::string text)
{
    // Taking unsigned char keeps bytes above 127 within the range that toupper accepts.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

std::string ShownPortName(const CPortEntry& port)
{
    return UpperCase(port.name);
}

bool ResolvePortArgument(const std::string& given, std::vector<CPortEntry> (*listPorts)(), std::string& path)
{
    // A slash anywhere makes it a path, taken without a look at whether it exists. When no name
    // matches below, path stays unchanged.
    if (given.find('/') != std::string::npos) {
        path = given;
        return true;
    }
    const std::string wanted = UpperCase(given);
    for (const auto& port : listPorts()) {
        if (ShownPortName(port) == wanted) {
            path = port.path;
            return true;
        }
    }
    return false;
}
