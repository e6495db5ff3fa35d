/*
 * Keeps a symlink pointing at a changing target. PointLink swaps the link by rename, and
 * RemoveLink deletes it only while it still names the given target, so a link since pointed
 * elsewhere is left alone.
 */
#include "sim/LinkPath.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ReadLink(const std::string& path)
{
    char buffer[4096];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
    return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace

bool PointLink(const std::string& linkPath, const std::string& target, std::string* error)
{
    struct stat info {};
    // lstat, so that a link whose target is gone still counts as a link and can be replaced.
    if (lstat(linkPath.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        if (error)
            *error = linkPath + " exists and is not a symlink";
        return false;
    }
    // Made under a temporary name and renamed, so the name never goes missing.
    const std::string temporary = linkPath + ".new" + std::to_string(getpid());
    // symlink does not overwrite, so a leftover of the same name would make it fail.
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0 || std::rename(temporary.c_str(), linkPath.c_str()) != 0) {
        if (error)
            *error = "cannot link " + linkPath + " to " + target + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

void RemoveLink(const std::string& linkPath, const std::string& target)
{
    if (ReadLink(linkPath) == target)
        unlink(linkPath.c_str());
}
