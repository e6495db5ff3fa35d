#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "ports/CPortSource.h"

bool PortDeviceExists(const std::string& path, std::string* cause)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        *cause = std::strerror(errno);
        return false;
    }
    if (!S_ISCHR(status.st_mode)) {
        *cause = "not a device";
        return false;
    }
    return true;
}
