/*
 * Loads and saves an image as one plain file. Loading fills a buffer whose size the caller has
 * set; saving writes a temporary file beside the target and renames it into place, so the old
 * image stays until the new one is written and closed.
 */
#include "sim/ImageFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const std::uint8_t* data, std::size_t n)
{
    // write may take only part of the data, so the loop moves on by what was taken.
    while (n > 0) {
        const ssize_t done = write(fd, data, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

} // namespace

bool LoadImageFile(const std::string& path, std::vector<std::uint8_t>& bytes, bool* missing,
                   std::string* error)
{
    if (missing)
        *missing = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file counts as success only if the caller passed missing to learn of it;
        // otherwise it is an error like the rest.
        if (errno == ENOENT && missing) {
            *missing = true;
            return true;
        }
        if (error)
            *error = "cannot open image " + path + ": " + std::strerror(errno);
        return false;
    }
    std::size_t filled = 0;
    bool ok = true;
    // The size of bytes is the limit: what a longer file holds beyond it is not read, and after a
    // shorter one the tail keeps the caller's values.
    while (filled < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            if (error)
                *error = "cannot read image " + path + ": " + std::strerror(errno);
            break;
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    close(fd);
    return ok;
}

bool SaveImageFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Unique per save, so two chips sharing a folder never write the same temporary.
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        path + ".tmp" + std::to_string(getpid()) + "." + std::to_string(counter++);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, bytes.data(), bytes.size());
    // close can report a write error too, so it must succeed before the rename.
    const bool closed = close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
