#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tablefile/DumpFile.h"
#include "tablefile/HexText.h"
#include "tablefile/TableFile.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CaseName.h"

namespace {

const std::string HEADER = ";;;      0  1  2  3  4  5  6  7     8  9  A  B  C  D  E  F";
const std::string OPEN_FAILED = "open file fail";

std::vector<std::uint8_t> CountingBytes(int size)
{
    std::vector<std::uint8_t> bytes(size);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

// Splits at CR LF and fails the test on any other line break.
std::vector<std::string> CrLfLines(const std::string& content)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "content does not end with CR LF";
            break;
        }
        const std::string line = content.substr(start, end - start);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "lone CR or LF in line " << lines.size();
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

std::string Row(int offset, const std::vector<std::uint8_t>& bytes)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X    ", offset);
    std::string row = text;
    for (int i = 0; i < 16; ++i) {
        std::snprintf(text, sizeof text, "%02X ", bytes[offset + i]);
        row += text;
        if (i == 7)
            row += "    ";
    }
    return row + "    ;";
}

std::vector<std::string> FolderNames(const CTempFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path("")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct LayoutCase {
    int size;
    std::size_t lines;
    int repeatedHeaders; // after the rows 0x0100, 0x0200, ... up to this many
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.size << " bytes"; }

class DumpLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(DumpLayoutTest, RowsAndRepeatedHeaders)
{
    const LayoutCase& c = GetParam();
    const auto bytes = CountingBytes(c.size);
    const auto lines = CrLfLines(FormatDumpListing(bytes.data(), c.size));
    ASSERT_EQ(lines.size(), c.lines);

    std::vector<std::string> expected = {"", HEADER};
    for (int offset = 0; offset < c.size; offset += 16) {
        expected.push_back(Row(offset, bytes));
        if (offset % 256 == 0 && offset / 256 >= 1 && offset / 256 <= c.repeatedHeaders) {
            expected.push_back("");
            expected.push_back(HEADER);
        }
    }
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), HEADER), c.repeatedHeaders + 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DumpLayoutTest,
                         testing::Values(LayoutCase{1024, 72, 3}, LayoutCase{65536, 2 + 4096 + 2 * 255, 255},
                                         LayoutCase{2048, 2 + 128 + 2 * 7, 7},
                                         LayoutCase{512, 2 + 32 + 2, 1}, LayoutCase{256, 2 + 16, 0},
                                         LayoutCase{16, 3, 0}, LayoutCase{0, 2, 0}),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             return "Bytes" + std::to_string(info.param.size);
                         });

TEST(DumpFormatTest, ExactBytesOfTheStart)
{
    const auto bytes = CountingBytes(1024);
    const std::string listing = FormatDumpListing(bytes.data(), 1024);
    const std::string start =
        "\r\n;;;      0  1  2  3  4  5  6  7     8  9  A  B  C  D  E  F\r\n"
        "0000    00 01 02 03 04 05 06 07     08 09 0A 0B 0C 0D 0E 0F     ;\r\n"
        "0010    10 11 12 13 14 15 16 17     18 19 1A 1B 1C 1D 1E 1F     ;\r\n";
    EXPECT_EQ(listing.substr(0, start.size()), start);
    EXPECT_EQ(HEADER.size(), 58u);
    EXPECT_EQ(listing.size(), 2u + 60 + 64 * 67 + 3 * 62);
    EXPECT_EQ(listing.substr(listing.size() - 67),
              "03F0    F0 F1 F2 F3 F4 F5 F6 F7     F8 F9 FA FB FC FD FE FF     ;\r\n");
}

TEST(DumpFormatTest, AllFfRowsAndLastOffsetOf64K)
{
    const std::vector<std::uint8_t> bytes(65536, 0xFF);
    const auto lines = CrLfLines(FormatDumpListing(bytes.data(), 65536));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "FFF0    FF FF FF FF FF FF FF FF     FF FF FF FF FF FF FF FF     ;");
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] != ';') {
            EXPECT_EQ(line.substr(4), lines.back().substr(4));
        }
    }
}

TEST(DumpFileTest, WritesTheListingAndSaysSo)
{
    CTempFolder folder;
    const auto bytes = CountingBytes(1024);
    const std::string path = folder.Path("dump.txt");
    CCapturedOperator op;
    EXPECT_TRUE(WriteDumpFile(path, bytes.data(), 1024, op));
    EXPECT_EQ(op.Texts(), std::vector<std::string>{path + " is saved successfully!"});
    EXPECT_EQ(op.Messages().at(0).kind, MessageKind::Warning);
    EXPECT_EQ(ReadWholeFile(path), FormatDumpListing(bytes.data(), 1024));
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"dump.txt"});
}

TEST(DumpFileTest, NewFileModeFollowsTheUmask)
{
    CTempFolder folder;
    const auto bytes = CountingBytes(16);
    const mode_t previous = ::umask(027);
    CCapturedOperator op;
    const bool ok = WriteDumpFile(folder.Path("dump.txt"), bytes.data(), 16, op);
    ::umask(previous);
    ASSERT_TRUE(ok);
    struct stat st {};
    ASSERT_EQ(::stat(folder.Path("dump.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(DumpFileTest, OverwritingReplacesTheWholeContentAndKeepsTheMode)
{
    CTempFolder folder;
    const std::string path = folder.Write("dump.txt", std::string(500000, 'x'));
    ::chmod(path.c_str(), 0604);
    const auto bytes = CountingBytes(1024);
    CCapturedOperator op;
    ASSERT_TRUE(WriteDumpFile(path, bytes.data(), 1024, op));
    EXPECT_EQ(ReadWholeFile(path), FormatDumpListing(bytes.data(), 1024));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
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
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(target), FormatDumpListing(bytes.data(), 32));
}

TEST(DumpFileTest, DevFullReportsFailureAndStaysADevice)
{
    struct stat st {};
    if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode))
        GTEST_SKIP() << "no /dev/full here";
    const auto bytes = CountingBytes(1024);
    CCapturedOperator op;
    EXPECT_FALSE(WriteDumpFile("/dev/full", bytes.data(), 1024, op));
    EXPECT_EQ(op.Texts(), std::vector<std::string>{
                              "Writing /dev/full failed (No space left on device)!\nThe dump was not saved."});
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
    ASSERT_GE(readerFd, 0);
    const auto bytes = CountingBytes(2048);
    CCapturedOperator op;
    EXPECT_TRUE(WriteDumpFile(path, bytes.data(), 2048, op));
    std::string received;
    char chunk[4096];
    for (ssize_t n; (n = ::read(readerFd, chunk, sizeof chunk)) > 0;)
        received.append(chunk, static_cast<std::size_t>(n));
    ::close(readerFd);
    EXPECT_EQ(received, FormatDumpListing(bytes.data(), 2048));
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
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
    EXPECT_EQ(op.Texts(), std::vector<std::string>{"open file fail\nNo such device or address"});
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"pipe"});
}

struct COpenFailureCase {
    const char* name;
    const char* reason; // the line below "open file fail"
};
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
        path = folder.Path("dump.txt/");
    } else if (kind == "ReadOnlyFile") {
        if (::geteuid() == 0)
            GTEST_SKIP() << "root writes whatever the permission bits say";
        keep = "earlier content\n";
        path = folder.Write("dump.txt", keep);
        ::chmod(path.c_str(), 0444);
    }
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
         EXPECT_EQ(ReadWholeFile(f.Path("other.txt")), listing);
         EXPECT_EQ(std::filesystem::hard_link_count(f.Path("dump.txt")), 2u);
     }},
    {"DanglingSymlinkStaysALinkToTheNewFile", false, false,
     [](const CTempFolder& f) {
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
         EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
         ::chmod(path.c_str(), 0666);
         return path;
     },
     [](const CTempFolder& f, const std::string& listing) {
         struct stat st {};
         ASSERT_EQ(::stat(f.Path("dump.txt").c_str(), &st), 0);
         EXPECT_EQ(st.st_uid, 65534u);
         EXPECT_EQ(st.st_gid, 65534u);
         EXPECT_EQ(ReadWholeFile(f.Path("dump.txt")), listing);
     }},
    {"WritableFileInAFolderTheUserCannotWrite", false, true,
     [](const CTempFolder& f) {
         std::filesystem::create_directory(f.Path("sub"));
         const std::string path = f.Write("sub/dump.txt", "old");
         ::chmod(f.Path("sub").c_str(), 0555);
         return path;
     },
     [](const CTempFolder& f, const std::string& listing) {
         ::chmod(f.Path("sub").c_str(), 0755);
         EXPECT_EQ(ReadWholeFile(f.Path("sub/dump.txt")), listing);
     }},
};

class DumpTargetTest : public testing::TestWithParam<CTargetCase> {};

TEST_P(DumpTargetTest, IsWrittenAndKeepsWhatItReplaces)
{
    const CTargetCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root hands a file to another user";
    if (c.needsNonRoot && ::geteuid() == 0)
        GTEST_SKIP() << "root writes whatever the permission bits say";
    CTempFolder folder;
    const std::string path = c.make(folder);
    const auto names = FolderNames(folder);
    const auto bytes = CountingBytes(1024);
    CCapturedOperator op;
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
    ASSERT_EQ(::chmod(folder.Path("").c_str(), 0755), 0);
    const std::string sticky = folder.Path("sticky");
    std::filesystem::create_directory(sticky);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    const std::string path = folder.Write("sticky/dump.txt", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const auto bytes = CountingBytes(1024);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)
            ::_exit(2);
        CCapturedOperator op;
        ::_exit(WriteDumpFile(path, bytes.data(), 1024, op) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the dump failed, 2: the child could not become nobody";

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(ReadWholeFile(path), FormatDumpListing(bytes.data(), 1024));
    for (const auto& entry : std::filesystem::directory_iterator(sticky))
        EXPECT_EQ(entry.path().filename(), "dump.txt") << "no temporary file is left behind";
}

TEST(DumpFileTest, SizeNotAMultipleOf16IsRefused)
{
    CTempFolder folder;
    const auto bytes = CountingBytes(40);
    CCapturedOperator op;
    EXPECT_FALSE(WriteDumpFile(folder.Path("dump.txt"), bytes.data(), 40, op));
    EXPECT_FALSE(WriteDumpFile(folder.Path("dump.txt"), bytes.data(), -16, op));
    EXPECT_EQ(op.Texts().size(), 2u);
    EXPECT_TRUE(FolderNames(folder).empty());
}

class DumpRoundTripTest : public testing::TestWithParam<int> {};

TEST_P(DumpRoundTripTest, DumpLoadsBackAsItsBytes)
{
    const int size = 1024 << GetParam();
    std::mt19937 random(0x7A1u + static_cast<unsigned>(GetParam()));
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());

    CTempFolder folder;
    const std::string path = folder.Path("dump.txt");
    CCapturedOperator op;
    ASSERT_TRUE(WriteDumpFile(path, bytes.data(), size, op));

    std::vector<char> store(TABLE_TEXT_CAPACITY, 'Z');
    std::int32_t count = 0;
    ASSERT_TRUE(ReadTableFile(path, store.data(), &count, op));
    EXPECT_EQ(count, 2 * size);
    EXPECT_EQ(std::string(store.data(), count), BytesToHexText(bytes.data(), bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(EverySelectorSize, DumpRoundTripTest, testing::Range(0, 7),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(1 << info.param) + "K";
                         });

} // namespace
