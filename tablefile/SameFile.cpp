/*
 * Tells whether two paths lead to one file, asking the file system when both exist and comparing
 * resolved full paths otherwise.
 */
#include "tablefile/SameFile.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path FullPath(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error)
        return path;
    // Resolves links in the part that exists, so a new name in a linked folder still matches.
    const fs::path full = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : full;
}

} // namespace

bool SameFile(const std::string& first, const std::string& second)
{
    std::error_code error;
    if (fs::exists(first, error) && fs::exists(second, error))
        return fs::equivalent(first, second, error) && !error;
    return FullPath(first) == FullPath(second);
}
