/*
 * Dumps counting bytes through WriteDumpFile to many kinds of destination and compares what is
 * left on disk with the listing FormatDumpListing gives for the same bytes. Two routes show
 * through the results: a finished listing moved over the old file, where a failure leaves the old
 * content, and a write in place, for devices, pipes, second hard links and folders that take no
 * temporary, where a failure leaves a part. Operator texts, modes, owners, inodes and folder names
 * tell the routes apart. The umask and the file-size limit are process-wide, so the tests that
 * change them restore them before they inspect the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tablefile/DumpFile.h"
#include "tablefile/HexText.h"
#include "tablefile/SystemFile.h"
#include "tablefile/TableFile.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CaseName.h"
#include "tests/tablefile/DumpFolder.h"

namespace {

// The first line of the operator's text when nothing could be opened; the system's reason follows
// after a newline.
const std::string OPEN_FAILED = "open file fail";


TEST(DumpFileTest, NewFileModeFollowsTheUmask)
{
    CTempFolder folder;
    const auto bytes = CountingBytes(16);
    const mode_t previous = ::umask(027);
    CCapturedOperator op;
    // The result is kept and asserted later: a failing ASSERT returns from the test at once and
    // would leave the umask of 027 to the tests that follow.
    const bool ok = WriteDumpFile(folder.Path("dump.txt"), bytes.data(), 16, op);
    ::umask(previous);
    ASSERT_TRUE(ok);
    struct stat st {};
    ASSERT_EQ(::stat(folder.Path("dump.txt").c_str(), &st), 0);
    // 0666 without the bits of 027 is 0640. A file still carrying the 0600 that mkstemp gives a
    // temporary would fail here.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(DumpFileTest, OverwritingReplacesTheWholeContentAndKeepsTheMode)
{
    CTempFolder folder;
    // Far longer than the new listing, so an overwrite that forgot to truncate would leave a tail
    // of x behind it.
    const std::string path = folder.Write("dump.txt", std::string(500000, 'x'));
    ::chmod(path.c_str(), 0604);
    const auto bytes = CountingBytes(1024);
    CCapturedOperator op;
    ASSERT_TRUE(WriteDumpFile(path, bytes.data(), 1024, op));
    EXPECT_EQ(ReadWholeFile(path), FormatDumpListing(bytes.data(), 1024));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // 0604 is not what a usual umask makes of 0666 (022 gives 0644), so a match means the old
    // file's mode was carried over.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"dump.txt"});
}

TEST(DumpFileTest, SymlinkStaysAndItsFileIsReplaced)
{
    CTempFolder folder;
    const std::string target = folder.Write("real.txt", "old");
    const std::string link = folder.Path("link.txt");
    std::filesystem::create_symlink(target, link);
    const auto bytes = CountingBytes(32);
    CCapturedOperator op;
    ASSERT_TRUE(WriteDumpFile(link, bytes.data(), 32, op));
    // A rename onto the link's own name would turn link.txt into a regular file and leave "old" in
    // real.txt.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(target), FormatDumpListing(bytes.data(), 32));
}

TEST(DumpFileTest, DevFullReportsFailureAndStaysADevice)
{
    struct stat st {};
    // Linux fails every write to this device with ENOSPC, which gives a full disk without filling
    // one. A regular file of that name would not, hence the check for a character device.
    if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode))
        GTEST_SKIP() << "no /dev/full here";
    const auto bytes = CountingBytes(1024);
    CCapturedOperator op;
    EXPECT_FALSE(WriteDumpFile("/dev/full", bytes.data(), 1024, op));
    // The text ends in "incomplete", not "unchanged", because a device is written directly and has
    // no old content to keep.
    EXPECT_EQ(op.Texts(), std::vector<std::string>{
                              "Writing /dev/full failed (No space left on device)!\nThe dump was not saved; /dev/full is now incomplete."});
    // Run as root, a rename over the name would have replaced the device node with a regular file.
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(DumpFileTest, FifoIsWrittenInPlace)
{
    CTempFolder folder;
    const std::string path = folder.Path("pipe");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // The reader is there first; the listing fits the pipe's buffer.
    const int readerFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    // A non-blocking open for reading succeeds without a writer, and with this reader in place the
    // dump's open for writing need not wait. One thread does both, so the whole listing must fit
    // in the pipe before the first read.
    ASSERT_GE(readerFd, 0);
    const auto bytes = CountingBytes(2048);
    CCapturedOperator op;
    EXPECT_TRUE(WriteDumpFile(path, bytes.data(), 2048, op));
    std::string received;
    char chunk[4096];
    // Ends at 0, once the writer has closed and the pipe is empty. Were a writer still open, the
    // non-blocking read would give -1 and end the loop as well.
    for (ssize_t n; (n = ::read(readerFd, chunk, sizeof chunk)) > 0;)
        received.append(chunk, static_cast<std::size_t>(n));
    ::close(readerFd);
    EXPECT_EQ(received, FormatDumpListing(bytes.data(), 2048));
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    // Had a regular file been renamed over the pipe, the reader would have received nothing and
    // the type would differ.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"pipe"});
}

TEST(DumpFileTest, FifoWithoutAReaderFailsAtOnce)
{
    CTempFolder folder;
    const std::string path = folder.Path("pipe");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const auto bytes = CountingBytes(1024);
    CCapturedOperator op;
    EXPECT_FALSE(WriteDumpFile(path, bytes.data(), 1024, op));
    // This is ENXIO, which a non-blocking open for writing gives on a pipe without a reader. A
    // blocking open would hang the test here instead.
    EXPECT_EQ(op.Texts(), std::vector<std::string>{"open file fail\nNo such device or address"});
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"pipe"});
}

struct COpenFailureCase {
    // Selects the branch that arranges the path in the test body and also ends the test's name, so
    // it must match a branch there and hold only letters, digits or underscores. An unmatched name
    // would leave the path empty.
    const char* name;
    const char* reason; // the line below "open file fail"
};
// googletest finds this by the argument's type; without it, a failing case would be shown as the
// raw bytes of the struct.
void PrintTo(const COpenFailureCase& c, std::ostream* os) { *os << c.name; }

class DumpOpenFailureTest : public testing::TestWithParam<COpenFailureCase> {};

TEST_P(DumpOpenFailureTest, SaysOpenFileFailWithTheCauseAndChangesNothing)
{
    CTempFolder folder;
    const std::string kind = GetParam().name;
    std::string path;
    std::string keep; // an existing file's content that must survive
    if (kind == "MissingFolder") {
        path = folder.Path("no-such-folder/dump.txt");
    } else if (kind == "Folder") {
        std::filesystem::create_directory(folder.Path("sub"));
        path = folder.Path("sub");
    } else if (kind == "TrailingSlash") {
        // No folder of that name exists: the slash alone makes Linux answer a creating open with
        // EISDIR, hence "Is a directory" in the table.
        path = folder.Path("dump.txt/");
    } else if (kind == "ReadOnlyFile") {
        if (::geteuid() == 0)
            GTEST_SKIP() << "root writes whatever the permission bits say";
        // The folder stays writable, so a rename could replace the read-only file; the dump must
        // refuse all the same, as a plain overwrite would. Non-empty text here also switches on
        // the content check at the end.
        keep = "earlier content\n";
        path = folder.Write("dump.txt", keep);
        ::chmod(path.c_str(), 0444);
    }
    // Taken after the arrangement and before the dump, so that any entry the failed dump adds, a
    // temporary or an empty dump.txt, shows as a difference.
    const auto names = FolderNames(folder);
    const auto bytes = CountingBytes(1024);
    CCapturedOperator op;
    EXPECT_FALSE(WriteDumpFile(path, bytes.data(), 1024, op));
    EXPECT_EQ(op.Texts(), std::vector<std::string>{OPEN_FAILED + "\n" + GetParam().reason});
    EXPECT_EQ(FolderNames(folder), names);
    if (!keep.empty()) {
        EXPECT_EQ(ReadWholeFile(path), keep);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DumpOpenFailureTest,
                         testing::Values(COpenFailureCase{"MissingFolder", "No such file or directory"},
                                         COpenFailureCase{"Folder", "Is a directory"},
                                         COpenFailureCase{"TrailingSlash", "Is a directory"},
                                         COpenFailureCase{"ReadOnlyFile", "Permission denied"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Wherever a plain overwrite works, the dump works, and what it replaces keeps
// its owner, its links and its symlinks; no temporary file is left behind.
struct CTargetCase {
    // Becomes the end of the test's name, so it holds only characters a C++ identifier may have.
    const char* name;
    bool needsRoot;      // to hand a file to another user
    bool needsNonRoot;   // for permission bits to bind
    // Makes the target in the folder and gives the path to dump to.
    std::string (*make)(const CTempFolder& folder);
    // Checks what is there afterwards; the listing is the expected content.
    void (*check)(const CTempFolder& folder, const std::string& listing);
};
void PrintTo(const CTargetCase& c, std::ostream* os) { *os << c.name; }

std::string LongName()
{
    // 244 bytes: within Linux's limit of 255 for one name, with 11 left for anything a temporary's
    // name would add.
    return std::string(240, 'n') + ".txt";
}

const CTargetCase TARGET_CASES[] = {
    {"SecondHardLinkSeesTheListing", false, false,
     [](const CTempFolder& f) {
         const std::string path = f.Write("dump.txt", "old");
         std::filesystem::create_hard_link(path, f.Path("other.txt"));
         return path;
     },
     [](const CTempFolder& f, const std::string& listing) {
         // A rename over dump.txt would give that name a new inode: other.txt would still read
         // "old" and the link count would be 1.
         EXPECT_EQ(ReadWholeFile(f.Path("other.txt")), listing);
         EXPECT_EQ(std::filesystem::hard_link_count(f.Path("dump.txt")), 2u);
     }},
    {"DanglingSymlinkStaysALinkToTheNewFile", false, false,
     [](const CTempFolder& f) {
         // The target is relative, so it counts from the link's folder and not from the working
         // directory; made.txt does not exist until the dump creates it.
         std::filesystem::create_symlink("made.txt", f.Path("link.txt"));
         return f.Path("link.txt");
     },
     [](const CTempFolder& f, const std::string& listing) {
         EXPECT_TRUE(std::filesystem::is_symlink(f.Path("link.txt")));
         EXPECT_EQ(ReadWholeFile(f.Path("made.txt")), listing);
     }},
    {"NewNameTooLongForATemporaryBesideIt", false, false, [](const CTempFolder& f) { return f.Path(LongName()); },
     [](const CTempFolder& f, const std::string& listing) { EXPECT_EQ(ReadWholeFile(f.Path(LongName())), listing); }},
    {"ExistingFileWithALongName", false, false, [](const CTempFolder& f) { return f.Write(LongName(), "old"); },
     [](const CTempFolder& f, const std::string& listing) { EXPECT_EQ(ReadWholeFile(f.Path(LongName())), listing); }},
    {"ModeIsKept", false, false,
     [](const CTempFolder& f) {
         // Written first and given its mode afterwards, so the umask has no say in the 0640 that
         // the check expects.
         const std::string path = f.Write("dump.txt", "old");
         ::chmod(path.c_str(), 0640);
         return path;
     },
     [](const CTempFolder& f, const std::string& listing) {
         struct stat st {};
         ASSERT_EQ(::stat(f.Path("dump.txt").c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 07777, 0640u);
         EXPECT_EQ(ReadWholeFile(f.Path("dump.txt")), listing);
     }},
    {"AnotherUsersFileKeepsItsOwner", true, false,
     [](const CTempFolder& f) {
         const std::string path = f.Write("dump.txt", "old");
         // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this
         // function must return the path.
         EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
         ::chmod(path.c_str(), 0666);
         return path;
     },
     [](const CTempFolder& f, const std::string& listing) {
         struct stat st {};
         ASSERT_EQ(::stat(f.Path("dump.txt").c_str(), &st), 0);
         // The dump runs as root here, so a new file moved into place without a change of owner
         // would show uid 0.
         EXPECT_EQ(st.st_uid, 65534u);
         EXPECT_EQ(st.st_gid, 65534u);
         EXPECT_EQ(ReadWholeFile(f.Path("dump.txt")), listing);
     }},
    {"WritableFileInAFolderTheUserCannotWrite", false, true,
     [](const CTempFolder& f) {
         // The folder loses its write permission only once the file is inside. After that no
         // temporary can be created there, while the file itself can still be opened for writing.
         std::filesystem::create_directory(f.Path("sub"));
         const std::string path = f.Write("sub/dump.txt", "old");
         ::chmod(f.Path("sub").c_str(), 0555);
         return path;
     },
     [](const CTempFolder& f, const std::string& listing) {
         ::chmod(f.Path("sub").c_str(), 0755);
         // The write permission given back just above also lets a non-root user delete the file
         // again.
         EXPECT_EQ(ReadWholeFile(f.Path("sub/dump.txt")), listing);
     }},
};

class DumpTargetTest : public testing::TestWithParam<CTargetCase> {};

TEST_P(DumpTargetTest, IsWrittenAndKeepsWhatItReplaces)
{
    const CTargetCase& c = GetParam();
    // Both skips come before make, so a case that cannot run here changes nothing on disk.
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root hands a file to another user";
    if (c.needsNonRoot && ::geteuid() == 0)
        GTEST_SKIP() << "root writes whatever the permission bits say";
    CTempFolder folder;
    const std::string path = c.make(folder);
    const auto names = FolderNames(folder);
    const auto bytes = CountingBytes(1024);
    CCapturedOperator op;
    // A failure shows the operator's last text as its reason; calling back() on an empty list is
    // undefined, hence the check before it.
    EXPECT_TRUE(WriteDumpFile(path, bytes.data(), 1024, op)) << (op.Texts().empty() ? "" : op.Texts().back());
    c.check(folder, FormatDumpListing(bytes.data(), 1024));
    // Nothing beside it: no temporary file stays.
    for (const std::string& name : FolderNames(folder))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Targets, DumpTargetTest, testing::ValuesIn(TARGET_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// In a sticky folder another user's file cannot be renamed over, though its
// mode lets anyone write it: the dump writes it in place, and it stays root's.
// Only root can make the file and then dump as someone else, so the dump runs
// in a child that has given up root.
TEST(DumpFileTest, AnotherUsersWritableFileInAStickyFolderIsWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make one user's file and dump as another";
    constexpr uid_t NOBODY = 65534;
    CTempFolder folder;
    // The child must pass through this folder as another user; a mode of 0700 would stop it before
    // it reached the sticky folder.
    ASSERT_EQ(::chmod(folder.Path("").c_str(), 0755), 0);
    const std::string sticky = folder.Path("sticky");
    std::filesystem::create_directory(sticky);
    // Set by chmod because the umask cuts the mode create_directory gives. With the sticky bit,
    // only the file's owner, the folder's owner or root may rename over an entry, and the child is
    // none of these.
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    const std::string path = folder.Write("sticky/dump.txt", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const auto bytes = CountingBytes(1024);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on both ways out, so no destructor runs in it and the folder
    // stays the parent's. Its exit code carries the result: 0 written, 1 dump failed, 2 still
    // privileged.
    if (child == 0) {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)
            ::_exit(2);
        CCapturedOperator op;
        ::_exit(WriteDumpFile(path, bytes.data(), 1024, op) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code means something only after a normal exit; a child killed by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the dump failed, 2: the child could not become nobody";

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // A file renamed into place by the child would belong to 65534.
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(ReadWholeFile(path), FormatDumpListing(bytes.data(), 1024));
    for (const auto& entry : std::filesystem::directory_iterator(sticky))
        EXPECT_EQ(entry.path().filename(), "dump.txt") << "no temporary file is left behind";
}

// The file-size limit of `ulimit -f`, with SIGXFSZ ignored so that a write
// past it fails with EFBIG, for as long as it lives.
class CFileSizeLimit {
public:
    // The signal is ignored before the limit is lowered, since SIGXFSZ would otherwise end the
    // process at the first write past it. The limit holds for every file the process writes, so
    // the object should live only around the dump.
    explicit CFileSizeLimit(rlim_t bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        struct rlimit limit = m_previous;
        // Only the soft limit is lowered. The hard one stays, so a process without privileges can
        // raise the soft limit again in the destructor.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the steps in reverse: the limit is lifted while the signal is still ignored.
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy's destructor would lift the limit while the original still relies on it.
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    struct rlimit m_previous {};
    void (*m_handler)(int) = SIG_DFL;
};

const std::string EARLIER = "an earlier listing of the user's own\n";

TEST(DumpFileTest, AFileSizeLimitLeavesTheOldListingWhole)
{
    CTempFolder folder;
    const std::string path = folder.Write("dump.txt", EARLIER);
    const auto bytes = CountingBytes(1024);
    CCapturedOperator op;
    {
        // The listing of 1024 bytes has more than 1024 characters, so writing it must run into
        // this limit.
        const CFileSizeLimit limit(1024);
        EXPECT_FALSE(WriteDumpFile(path, bytes.data(), 1024, op));
    }
    // The failure struck the temporary, before anything was moved over dump.txt.
    EXPECT_EQ(ReadWholeFile(path), EARLIER);
    // The temporary is removed after a failure too, not just after a success.
    EXPECT_EQ(FolderNames(folder), std::vector<std::string> {"dump.txt"});
    EXPECT_EQ(op.Texts(), std::vector<std::string> {"Writing " + path +
                                                    " failed (File too large)!\nThe dump was not saved; " + path +
                                                    " is unchanged."});
}

// A second hard link leaves no safe path: the file is written in place, and a
// failure there says what it leaves.
TEST(DumpFileTest, AFailureInPlaceSaysTheFileIsNowIncomplete)
{
    CTempFolder folder;
    const std::string path = folder.Write("dump.txt", EARLIER);
    // From here the file has two names; replacing one by a rename would part them.
    ASSERT_EQ(::link(path.c_str(), folder.Path("second").c_str()), 0);
    const auto bytes = CountingBytes(1024);
    CCapturedOperator op;
    {
        const CFileSizeLimit limit(1024);
        EXPECT_FALSE(WriteDumpFile(path, bytes.data(), 1024, op));
    }
    // The old text was cut off first, then the listing's first 1024 characters fitted under the
    // limit before the write failed with EFBIG.
    EXPECT_EQ(ReadWholeFile(path), FormatDumpListing(bytes.data(), 1024).substr(0, 1024));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string> {"dump.txt", "second"}));
    EXPECT_EQ(op.Texts(), std::vector<std::string> {"Writing " + path +
                                                    " failed (File too large)!\nThe dump was not saved; " + path +
                                                    " is now incomplete."});
}

// A folder that refuses a temporary: the file is written in place, and whole when nothing fails.
TEST(DumpFileTest, AFolderThatRefusesATemporaryIsWrittenInPlace)
{
    CTempFolder folder;
    const std::string path = folder.Write("dump.txt", EARLIER);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const auto bytes = CountingBytes(64);
    // Makes the next attempt to create a temporary fail as if the folder refused it. It is armed
    // again for the second dump below.
    FailNextFileCall(FileCall::CreateTemporary, EACCES);
    CCapturedOperator op;
    EXPECT_TRUE(WriteDumpFile(path, bytes.data(), 64, op));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // Writing in place keeps the inode; a rename would bring in the temporary's.
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place, not renamed over";
    EXPECT_EQ(ReadWholeFile(path), FormatDumpListing(bytes.data(), 64));

    FailNextFileCall(FileCall::CreateTemporary, EACCES);
    // Both failures are needed: with the write failure alone, the temporary would take the damage
    // and dump.txt would stay whole.
    FailNextFileCall(FileCall::Write, EIO);
    EXPECT_FALSE(WriteDumpFile(path, bytes.data(), 64, op));
    // The same operator serves both dumps, so the last text is the one of the second.
    EXPECT_EQ(op.Texts().back(), "Writing " + path + " failed (Input/output error)!\nThe dump was not saved; " + path +
                                     " is now incomplete.");
}

// A name that leaves no room for the temporary's longer one beside it.
TEST(DumpFileTest, ANameWithNoRoomForATemporaryIsWrittenInPlace)
{
    CTempFolder folder;
    // 250 bytes leave 5 of the 255 a name may have on Linux.
    const std::string path = folder.Write(std::string(250, 'd'), EARLIER);
    const auto bytes = CountingBytes(16);
    CCapturedOperator op;
    EXPECT_TRUE(WriteDumpFile(path, bytes.data(), 16, op));
    EXPECT_EQ(ReadWholeFile(path), FormatDumpListing(bytes.data(), 16));
    EXPECT_EQ(FolderNames(folder).size(), 1u);
}

} // namespace
