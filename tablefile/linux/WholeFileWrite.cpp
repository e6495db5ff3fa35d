// POSIX part of WriteWholeFile. It uses the system calls directly because the
// C library's file output cannot do the point of it: write a temporary file
// beside the target, make it durable, and rename it over the target.
#include "tablefile/WholeFileTarget.h"

#include "operator/ImmediateStop.h"
#include "tablefile/SystemFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int TEMP_NAME_ATTEMPTS = 16;
constexpr int SYMLINK_HOPS = 40;

std::string Reason(int error)
{
    return SystemErrorText(error);
}

// The call fails as a test asked, or is made.
bool Injected(FileCall call)
{
    const long error = InjectedFileFailure(call);
    if (error != 0)
        errno = static_cast<int>(error);
    return error != 0;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Errors that say no temporary can be made beside the target, whatever the
// disk holds: the folder refuses it, or the name has no room for it.
bool NoRoomForATemporary(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG;
}

// The folder's entry for a renamed file survives a power loss only once the
// folder is synced. A file system that cannot sync a folder (EINVAL) keeps it
// as it keeps everything.
bool SyncFolderOf(const std::string& path)
{
    if (Injected(FileCall::SyncFolder))
        return false;
    const std::string folder = FolderOf(path);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

// An unpredictable name, made exclusively: nobody can have it ready as a link.
int CreateTemp(const std::string& target, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    const std::size_t slash = target.find_last_of('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.%08x%08x.tmp", static_cast<long>(::getpid()),
                      counter.fetch_add(1), entropy(), entropy());
        tempPath = FolderOf(target) + "." + base + suffix;
        if (Injected(FileCall::CreateTemporary))
            return -1;
        // O_EXCL with mode 0666 lets the umask decide a new file's mode.
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

bool InspectFileTarget(const std::string& path, CFileTarget& target, std::string& reason)
{
    target = CFileTarget{};
    std::string current = path;
    for (int hop = 0; hop < SYMLINK_HOPS; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                reason = Reason(errno);
                return false;
            }
            // A new name, or the name a dangling symlink points to: made there.
            target.path = current;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (S_ISDIR(st.st_mode)) {
                reason = Reason(EISDIR);
                return false;
            }
            target.path = current;
            target.exists = true;
            target.regular = S_ISREG(st.st_mode);
            // Writable too: a read-only file is refused as a plain overwrite
            // would refuse it, not renamed over.
            target.ownedAlone = target.regular && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
                                ::faccessat(AT_FDCWD, current.c_str(), W_OK, AT_EACCESS) == 0;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), link, sizeof link - 1);
        if (length < 0) {
            reason = Reason(errno);
            return false;
        }
        const std::string to(link, static_cast<std::size_t>(length));
        current = to.front() == '/' ? to : FolderOf(current) + to;
    }
    reason = Reason(ELOOP);
    return false;
}

FileStep ReplaceByRename(const CFileTarget& target, const char* data, std::size_t size, std::string& reason,
                         bool* durable, bool ownerMayChange)
{
    *durable = true;
    std::string tempPath;
    const int fd = CreateTemp(target.path, tempPath);
    if (fd < 0) {
        const int error = errno;
        reason = Reason(error);
        return NoRoomForATemporary(error) ? FileStep::NotPossible : FileStep::Unopened;
    }
    // An immediate stop (a second SIGINT) leaves no hidden file behind.
    CImmediateStop::Instance().RemoveOnStop(tempPath.c_str());
    const auto giveUp = [&](FileStep step) {
        reason = Reason(errno);
        ::unlink(tempPath.c_str());
        CImmediateStop::Instance().Forget();
        return step;
    };
    if (target.exists) {
        // The replacement keeps the mode and, where it would differ, the group
        // and owner; where it cannot, the safe path is not this file's.
        struct stat existing {};
        struct stat made {};
        bool kept = ::stat(target.path.c_str(), &existing) == 0 && ::fstat(fd, &made) == 0 &&
                    ::fchmod(fd, existing.st_mode & 07777) == 0;
        if (kept && (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid))
            kept = ::fchown(fd, existing.st_uid, existing.st_gid) == 0;
        if (!kept && !ownerMayChange) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return giveUp(FileStep::NotPossible);
        }
    }
    bool ok = WriteAll(fd, data, size);
    ok = ok && !Injected(FileCall::Sync) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0 && !Injected(FileCall::Close);
    if (!ok || !closed) {
        if (!ok)
            errno = writeError;
        return giveUp(FileStep::Failed);
    }
    if (Injected(FileCall::Rename) || ::rename(tempPath.c_str(), target.path.c_str()) != 0)
        return giveUp(FileStep::Failed);
    CImmediateStop::Instance().Forget();
    if (!SyncFolderOf(target.path)) {
        *durable = false;
        reason = Reason(errno);
    }
    return FileStep::Done;
}

FileStep WriteFileInPlace(const CFileTarget& target, bool create, const char* data, std::size_t size,
                          std::string& reason)
{
    // Not blocking at the open: a FIFO with no reader fails at once (ENXIO)
    // instead of holding the window, and a serial port does not wait for its
    // carrier. The writes themselves block as usual.
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT | O_EXCL : O_TRUNC);
    const int fd = ::open(target.path.c_str(), flags, 0666);
    if (fd < 0) {
        reason = Reason(errno);
        return FileStep::NotPossible;
    }
    const int status = ::fcntl(fd, F_GETFL);
    bool ok = status >= 0 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0;
    ok = ok && WriteAll(fd, data, size);
    // Only a regular file is made durable; a device has nothing to sync.
    struct stat st {};
    ok = ok && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (!Injected(FileCall::Sync) && ::fsync(fd) == 0));
    const int writeError = errno;
    const bool closed = ::close(fd) == 0 && !Injected(FileCall::Close);
    if (!ok || !closed) {
        reason = Reason(ok ? errno : writeError);
        if (create)
            ::unlink(target.path.c_str());
        return FileStep::Failed;
    }
    return FileStep::Done;
}
