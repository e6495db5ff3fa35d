#include "sim/ImageFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const std::uint8_t* data, std::size_t n)
{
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

namespace {

// The image's own path: symbolic links followed, also to a name that does not
// exist yet, so the link stays a link and the file it names is kept.
bool ResolveImage(const std::string& path, std::string& resolved, bool& exists, std::string* error)
{
    std::string current = path;
    // The limit ends a circle: two links that name each other would otherwise be followed for
    // ever.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        // lstat looks at the link itself; stat would follow it and hide where the next hop goes.
        if (lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                if (error)
                    *error = "cannot look at image " + path + ": " + std::strerror(errno);
                return false;
            }
            const std::size_t slash = current.find_last_of('/');
            // Keeps the slash, so "/img" gives "/" and not an empty name; "data/img" gives
            // "data/", and a bare "img" gives ".".
            const std::string folder = slash == std::string::npos ? "." : current.substr(0, slash + 1);
            struct stat folderStat {};
            if (stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) {
                if (error)
                    *error = "cannot keep image " + path + ": its folder does not exist";
                return false;
            }
            resolved = current;
            exists = false;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            // A device or a FIFO would be replaced by a file at the first save.
            if (!S_ISREG(st.st_mode)) {
                if (error)
                    *error = "image " + path + " is not a regular file";
                return false;
            }
            resolved = current;
            exists = true;
            return true;
        }
        char link[4096];
        const ssize_t length = readlink(current.c_str(), link, sizeof link - 1);
        if (length < 0) {
            if (error)
                *error = "cannot follow image " + path + ": " + std::strerror(errno);
            return false;
        }
        // readlink writes no terminating zero, so the length it returns sets the end.
        const std::string to(link, static_cast<std::size_t>(length));
        const std::size_t slash = current.find_last_of('/');
        // A relative target counts from the folder of the link: "data/img" pointing to "chip.bin"
        // becomes "data/chip.bin". An absolute target replaces the whole path.
        current = to.front() == '/' || slash == std::string::npos ? to : current.substr(0, slash + 1) + to;
    }
    if (error)
        *error = "cannot follow image " + path + ": too many symbolic links";
    return false;
}

} // namespace

bool LoadImageFile(const std::string& path, std::vector<std::uint8_t>& bytes, bool* missing,
                   std::string* error)
{
    if (missing)
        *missing = false;
    std::string resolved;
    bool exists = false;
    if (!ResolveImage(path, resolved, exists, error))
        return false;
    // No image yet is a success even with a null missing; bytes keeps what the caller put in it.
    if (!exists) {
        if (missing)
            *missing = true;
        return true;
    }
    const int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = "cannot open image " + path + ": " + std::strerror(errno);
        return false;
    }
    std::size_t filled = 0;
    bool ok = true;
    // Stops at the end of the file or when bytes is full, whichever comes first, so the caller's
    // size decides how much is read.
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

bool SaveImageFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error)
{
    std::string resolved;
    bool exists = false;
    if (!ResolveImage(path, resolved, exists, error))
        return false;
    struct stat existing {};
    if (exists && stat(resolved.c_str(), &existing) != 0)
        exists = false;
    // An unpredictable name, made exclusively: nobody can have it ready as a link.
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.%08x%08x.tmp", static_cast<long>(getpid()), counter++,
                      entropy(), entropy());
        temporary = resolved + suffix;
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        if (error)
            *error = "cannot save image " + path + ": " + std::strerror(errno);
        return false;
    }
    // The new image keeps the old one's mode and, where it would differ, its group and owner.
    bool ok = !exists || fchmod(fd, existing.st_mode & 07777) == 0;
    struct stat made {};
    if (ok && exists && fstat(fd, &made) == 0 && (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid))
        ok = fchown(fd, existing.st_uid, existing.st_gid) == 0;
    ok = ok && WriteAll(fd, bytes.data(), bytes.size());
    ok = ok && fsync(fd) == 0;
    const int failure = errno;
    ok = close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), resolved.c_str()) != 0) {
        if (error)
            *error = "cannot save image " + path + ": " + std::strerror(ok ? errno : failure);
        unlink(temporary.c_str());
        return false;
    }
    // The folder's entry for the renamed image survives a power loss only once the folder is synced.
    const std::size_t slash = resolved.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : resolved.substr(0, slash + 1);
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}
