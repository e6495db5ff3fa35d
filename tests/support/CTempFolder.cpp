/*
 * Gives a test a folder of its own to write files into and removes it when the CTempFolder object
 * goes out of scope.
 */
#include "tests/support/CTempFolder.h"

#include <fstream>
#include <random>
#include <sstream>

#include <unistd.h>

CTempFolder::CTempFolder()
{
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        m_folder = base / ("talvik-tablefile-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        // False means the name is already taken, so the loop draws another number; other failures
        // throw.
        if (std::filesystem::create_directory(m_folder))
            break;
    }
}

CTempFolder::~CTempFolder()
{
    std::error_code ignored;
    // Gives the owner back the rights that removal needs, in case a test took them from the
    // folder; errors are dropped, as a destructor must not throw.
    std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_folder, ignored);
}

std::string CTempFolder::Path(const std::string& name) const
{
    return (m_folder / name).string();
}

std::string CTempFolder::Write(const std::string& name, const std::string& content) const
{
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return path;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
