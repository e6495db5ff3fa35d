#include "tablefile/DeviceNames.h"

#include <algorithm>
#include <array>
#include <cctype>

bool IsWindowsDeviceName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\:");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The extension does not count, nor spaces before it.
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static constexpr std::array<const char*, 4> PLAIN = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(PLAIN.begin(), PLAIN.end(), name) != PLAIN.end())
        return true;
    return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) && name[3] >= '1' &&
           name[3] <= '9';
}

bool NamesADevice(const std::string& path)
{
    return SystemReservesDeviceNames() && IsWindowsDeviceName(path);
}
