// The pool file: the block the operator writes, the state the tool keeps, and
// that no address is ever handed out twice, by several processes at once and
// across processes killed at any moment.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <sys/stat.h>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "production/CFilePool.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CaseName.h"

namespace {

constexpr DeviceAddress FIRST = 0x001A7D100000;

std::string Block(DeviceAddress first, DeviceAddress last)
{
    return "# line 3\nfirst " + DeviceAddressText(first) + "\nlast " + DeviceAddressText(last) + "\n";
}

// Takes addresses until the pool refuses or count are taken; each address
// granted is noted on a line of its own in notes, right after Take answered.
// Once the first is noted, one byte goes to started (unless it is -1).
// With keepGoing, a refusal (a pool file caught in the middle of an edit) is
// passed over and the next is tried.
[[noreturn]] void TakeInChild(const std::string& poolPath, const std::string& notesPath, int count,
                              int started = -1, bool keepGoing = false)
{
    CFilePool pool(poolPath);
    const int notes = open(notesPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    for (int i = 0; i < count; ++i) {
        CPoolGrant grant;
        std::string error;
        if (!pool.Take({"child", ""}, grant, error)) {
            if (keepGoing)
                continue;
            break;
        }
        const std::string line = DeviceAddressText(grant.address) + " " + std::to_string(grant.serial) + "\n";
        if (write(notes, line.data(), line.size()) < 0)
            break;
        if (started >= 0) {
            const char byte = 1;
            (void)!write(started, &byte, 1);
            close(started);
            started = -1;
        }
    }
    _exit(0);
}

// Whether a byte arrived on fd within the deadline; a loaded machine may take
// long to schedule a new process, so the deadline is generous.
bool ByteArrives(int fd, std::chrono::milliseconds deadline)
{
    pollfd wanted {fd, POLLIN, 0};
    int rc;
    do
        rc = poll(&wanted, 1, static_cast<int>(deadline.count()));
    while (rc < 0 && errno == EINTR);
    char byte = 0;
    return rc == 1 && read(fd, &byte, 1) == 1;
}

std::vector<std::string> NotedLines(const CTempFolder& folder, int children)
{
    std::vector<std::string> lines;
    for (int c = 0; c < children; ++c) {
        std::istringstream notes(ReadWholeFile(folder.Path("notes" + std::to_string(c))));
        for (std::string line; std::getline(notes, line);)
            lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(AddressPoolTest, HandsOutTheBlockInOrderWithSerialNumbersFromOne)
{
    CTempFolder folder;
    const std::string path = folder.Write("line.pool", Block(FIRST, FIRST + 2));
    CFilePool pool(path);
    for (std::uint64_t serial = 1; serial <= 3; ++serial) {
        CPoolGrant grant;
        std::string error;
        ASSERT_TRUE(pool.Take({"A", "/dev/ttyUSB0"}, grant, error)) << error;
        EXPECT_EQ(grant.address, FIRST + serial - 1);
        EXPECT_EQ(grant.serial, serial);
    }
    CPoolGrant grant;
    std::string error;
    EXPECT_FALSE(pool.Take({"A", ""}, grant, error));
    EXPECT_NE(error.find("exhausted"), std::string::npos) << error;

    CPoolStatus status;
    ASSERT_TRUE(CFilePool(path).Status(status, error)) << error;
    EXPECT_EQ(status.Left(), 0u);
    EXPECT_EQ(status.LastHanded(), FIRST + 2);
}

TEST(AddressPoolTest, KeepsItsStateBesideThePoolAcrossRuns)
{
    CTempFolder folder;
    const std::string path = folder.Write("line.pool", Block(FIRST, FIRST + 0xFFFF));
    CPoolGrant grant;
    std::string error;
    ASSERT_TRUE(CFilePool(path).Take({}, grant, error)) << error;
    ASSERT_TRUE(CFilePool(path).Take({}, grant, error)) << error;

    const std::string state = ReadWholeFile(CFilePool::StatePath(path));
    EXPECT_NE(state.find("first 00:1A:7D:10:00:00\n"), std::string::npos) << state;
    EXPECT_NE(state.find("handed 2\n"), std::string::npos) << state;
    EXPECT_NE(state.find("last-handed 00:1A:7D:10:00:01\n"), std::string::npos) << state;
    EXPECT_FALSE(std::filesystem::exists(CFilePool::StatePath(path) + ".tmp"));

    CPoolStatus status;
    ASSERT_TRUE(CFilePool(path).Status(status, error)) << error;
    EXPECT_EQ(status.Left(), 0x10000u - 2);
    // The pool file itself is the operator's and stays as written.
    EXPECT_EQ(ReadWholeFile(path), Block(FIRST, FIRST + 0xFFFF));
}

class BadPoolFileTest : public testing::TestWithParam<const char*> {};

TEST_P(BadPoolFileTest, IsRefusedWithItsReason)
{
    static const std::map<std::string, std::string> CONTENT = {
        {"no-last", "first 00:1A:7D:10:00:00\n"},
        {"first-above-last", "first 00:1A:7D:10:00:05\nlast 00:1A:7D:10:00:04\n"},
        {"bad-address", "first 00:1A:7D:10:00\nlast 00:1A:7D:10:00:04\n"},
        {"dashes", "first 00-1A-7D-10-00-00\nlast 00:1A:7D:10:00:04\n"},
        {"twice-first", "first 00:1A:7D:10:00:00\nfirst 00:1A:7D:10:00:01\nlast 00:1A:7D:10:00:04\n"},
        {"unknown-key", "first 00:1A:7D:10:00:00\nlast 00:1A:7D:10:00:04\nnext 00:1A:7D:10:00:02\n"},
        {"trailing-word", "first 00:1A:7D:10:00:00 x\nlast 00:1A:7D:10:00:04\n"},
        {"empty", ""},
    };
    CTempFolder folder;
    const std::string path = folder.Write("line.pool", CONTENT.at(GetParam()));
    CPoolStatus status;
    CPoolGrant grant;
    std::string error;
    EXPECT_FALSE(CFilePool(path).Status(status, error));
    EXPECT_NE(error.find("must hold one line"), std::string::npos) << error;
    EXPECT_FALSE(CFilePool(path).Take({}, grant, error));
    EXPECT_FALSE(std::filesystem::exists(CFilePool::StatePath(path)));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadPoolFileTest,
                         testing::Values("no-last", "first-above-last", "bad-address", "dashes", "twice-first",
                                         "unknown-key", "trailing-word", "empty"),
                         CaseName);

TEST(AddressPoolTest, AMissingPoolFileIsRefused)
{
    CTempFolder folder;
    CPoolStatus status;
    std::string error;
    EXPECT_FALSE(CFilePool(folder.Path("none.pool")).Status(status, error));
    EXPECT_NE(error.find("none.pool"), std::string::npos) << error;
}

const std::string STATE_HEADER = "# talvik-cli keeps here what it has handed out of the pool beside it. Do not edit.\n";

struct CBadState {
    const char* name;
    std::string content;
    const char* where; // the line the refusal names
};

void PrintTo(const CBadState& c, std::ostream* os) { *os << c.name; }

class BadStateTest : public testing::TestWithParam<CBadState> {};

// A state that cannot be trusted never starts the block again from its first
// address, nor goes on from a count it cannot be sure of.
TEST_P(BadStateTest, RefusesRatherThanStartAgainAndNamesTheLine)
{
    CTempFolder folder;
    const std::string path = folder.Write("line.pool", Block(FIRST, FIRST + 7));
    folder.Write("line.pool.state", GetParam().content);
    CPoolGrant grant;
    std::string error;
    EXPECT_FALSE(CFilePool(path).Take({}, grant, error));
    EXPECT_NE(error.find("line.pool.state"), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().where), std::string::npos) << error;
    EXPECT_EQ(ReadWholeFile(folder.Path("line.pool.state")), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadStateTest,
    testing::Values(
        CBadState{"damaged", STATE_HEADER + "first 00:1A:7D:10:00:00\nhanded 1x\n", "at line 3, \"handed 1x\""},
        CBadState{"cut-short", STATE_HEADER + "first 00:1A:7D:10:00:00\n", "after line 2"},
        CBadState{"without-its-final-line-feed",
                  STATE_HEADER + "first 00:1A:7D:10:00:00\nhanded 5", "at line 3, \"handed 5\": the file ends"},
        CBadState{"without-last-handed", STATE_HEADER + "first 00:1A:7D:10:00:00\nhanded 5\n", "after line 3"},
        CBadState{"last-handed-contradicting-handed",
                  STATE_HEADER + "first 00:1A:7D:10:00:00\nhanded 2\nlast-handed 00:1A:7D:10:00:08\n",
                  "at line 4, \"last-handed 00:1A:7D:10:00:08\""},
        CBadState{"more-after-the-end",
                  STATE_HEADER + "first 00:1A:7D:10:00:00\nhanded 1\nlast-handed 00:1A:7D:10:00:00\nhanded 0\n",
                  "at line 5"},
        CBadState{"without-the-tool-s-first-line", "first 00:1A:7D:10:00:00\nhanded 1\n", "at line 1"},
        CBadState{"other-block", STATE_HEADER + "first 00:1A:7D:20:00:00\nhanded 0\n", "begins at 00:1A:7D:20:00:00"},
        CBadState{"more-than-the-block",
                  STATE_HEADER + "first 00:1A:7D:10:00:00\nhanded 9\nlast-handed 00:1A:7D:10:00:08\n",
                  "more addresses than the block holds"},
        CBadState{"empty", "", "after line 0"}),
    CaseName);

// The state the tool writes is the one it reads back, whole.
TEST(AddressPoolTest, TheStateItWritesIsExactlyTheOneItAccepts)
{
    CTempFolder folder;
    const std::string path = folder.Write("line.pool", Block(FIRST, FIRST + 7));
    CPoolGrant grant;
    std::string error;
    ASSERT_TRUE(CFilePool(path).Take({}, grant, error)) << error;
    ASSERT_TRUE(CFilePool(path).Take({}, grant, error)) << error;
    EXPECT_EQ(ReadWholeFile(folder.Path("line.pool.state")),
              STATE_HEADER + "first 00:1A:7D:10:00:00\nhanded 2\nlast-handed 00:1A:7D:10:00:01\n");
}

// However the pool is reached, it has one state and one lock, beside its real file.
TEST(AddressPoolTest, OnePoolReachedByASymlinkAndByRelativeAndAbsolutePathsHasOneState)
{
    CTempFolder line;
    CTempFolder elsewhere;
    const std::string real = line.Write("line.pool", Block(FIRST, FIRST + 99));
    const std::string link = elsewhere.Path("block7.pool");
    std::filesystem::create_symlink(real, link);
    const std::string relative = std::filesystem::relative(real).string();
    const std::string dotted = line.Path("./.././") + std::filesystem::path(real).parent_path().filename().string() +
                               "/line.pool";
    std::vector<std::string> paths = {real, link, relative, dotted};
    std::set<DeviceAddress> given;
    for (int round = 0; round < 3; ++round) {
        for (const std::string& path : paths) {
            CPoolGrant grant;
            std::string error;
            ASSERT_TRUE(CFilePool(path).Take({}, grant, error)) << path << ": " << error;
            EXPECT_TRUE(given.insert(grant.address).second) << "twice through " << path;
            EXPECT_EQ(grant.serial, given.size());
        }
    }
    EXPECT_TRUE(std::filesystem::exists(line.Path("line.pool.state")));
    EXPECT_TRUE(std::filesystem::exists(line.Path("line.pool.lock")));
    EXPECT_FALSE(std::filesystem::exists(elsewhere.Path("block7.pool.state")));
    EXPECT_FALSE(std::filesystem::exists(elsewhere.Path("block7.pool.lock")));
}

TEST(AddressPoolTest, AHardLinkedSecondNameIsRefusedAndNothingIsHandedOut)
{
    CTempFolder folder;
    const std::string path = folder.Write("line.pool", Block(FIRST, FIRST + 9));
    std::filesystem::create_hard_link(path, folder.Path("second.pool"));
    for (const std::string& name : {path, folder.Path("second.pool")}) {
        CPoolGrant grant;
        CPoolStatus status;
        std::string error;
        EXPECT_FALSE(CFilePool(name).Take({}, grant, error));
        EXPECT_NE(error.find("hard links"), std::string::npos) << error;
        EXPECT_FALSE(CFilePool(name).Status(status, error));
    }
    EXPECT_FALSE(std::filesystem::exists(folder.Path("line.pool.state")));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("second.pool.state")));
}

// A symbolic link left where the tool writes is never written through.
TEST(AddressPoolTest, ALinkInPlaceOfTheStateTheLockOrATemporaryIsNeverWrittenThrough)
{
    for (const char* name : {"line.pool.state", "line.pool.lock", "line.pool.state.tmp"}) {
        CTempFolder folder;
        const std::string path = folder.Write("line.pool", Block(FIRST, FIRST + 9));
        const std::string victim = folder.Write("victim", "precious\n");
        std::filesystem::create_symlink(victim, folder.Path(name));
        CPoolGrant grant;
        std::string error;
        const bool taken = CFilePool(path).Take({}, grant, error);
        // A leftover temporary is no part of the pool; the state and the lock are.
        EXPECT_EQ(taken, std::string(name) == "line.pool.state.tmp") << name << ": " << error;
        EXPECT_EQ(ReadWholeFile(victim), "precious\n") << name;
        EXPECT_TRUE(std::filesystem::is_symlink(folder.Path(name))) << name;
    }
}

// Blocking in an open would hang the station for good: these are refused at once.
TEST(AddressPoolTest, AFifoOrAFolderAsPoolOrStateIsRefusedWithoutWaiting)
{
    struct CCase {
        const char* name;
        std::function<void(const CTempFolder&)> make;
    };
    const std::vector<CCase> cases = {
        {"fifo-as-pool", [](const CTempFolder& f) { ASSERT_EQ(mkfifo(f.Path("line.pool").c_str(), 0644), 0); }},
        {"folder-as-pool", [](const CTempFolder& f) { std::filesystem::create_directory(f.Path("line.pool")); }},
        {"fifo-as-state",
         [](const CTempFolder& f) {
             f.Write("line.pool", Block(FIRST, FIRST + 9));
             ASSERT_EQ(mkfifo(f.Path("line.pool.state").c_str(), 0644), 0);
         }},
        {"fifo-as-lock",
         [](const CTempFolder& f) {
             f.Write("line.pool", Block(FIRST, FIRST + 9));
             ASSERT_EQ(mkfifo(f.Path("line.pool.lock").c_str(), 0644), 0);
         }},
        {"folder-as-state",
         [](const CTempFolder& f) {
             f.Write("line.pool", Block(FIRST, FIRST + 9));
             std::filesystem::create_directory(f.Path("line.pool.state"));
         }},
    };
    for (const CCase& c : cases) {
        CTempFolder folder;
        c.make(folder);
        CPoolGrant grant;
        CPoolStatus status;
        std::string error;
        EXPECT_FALSE(CFilePool(folder.Path("line.pool")).Take({}, grant, error)) << c.name;
        EXPECT_NE(error.find("Not a file"), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(CFilePool(folder.Path("line.pool")).Status(status, error)) << c.name;
    }
}

// A station waiting for another's lock says so once and gives up when asked, taking nothing.
TEST(AddressPoolTest, WaitingForTheLockIsToldOnceAndEndsOnRequest)
{
    CTempFolder folder;
    const std::string path = folder.Write("line.pool", Block(FIRST, FIRST + 9));
    CPoolGrant grant;
    std::string error;
    ASSERT_TRUE(CFilePool(path).Take({}, grant, error)) << error;
    const std::string state = ReadWholeFile(folder.Path("line.pool.state"));

    std::atomic<int> told{0};
    std::atomic<bool> stop{false};
    bool taken = true;
    {
        const CFileLock held(folder.Path("line.pool.lock"));
        ASSERT_TRUE(held.Held(error)) << error;
        std::thread station([&] {
            CFilePool pool(path, CLockWait{[&] { return stop.load(); }, [&] { ++told; }});
            taken = pool.Take({}, grant, error);
        });
        while (told.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop = true;
        station.join();
    }
    EXPECT_FALSE(taken);
    EXPECT_EQ(told.load(), 1);
    EXPECT_NE(error.find("Stopped on request while waiting for the pool's lock"), std::string::npos) << error;
    EXPECT_EQ(ReadWholeFile(folder.Path("line.pool.state")), state);
    // Once free, the lock serves the next station at once.
    ASSERT_TRUE(CFilePool(path).Take({}, grant, error)) << error;
    EXPECT_EQ(grant.serial, 2u);
}

// The operator edits the pool while stations take from it: in place as a
// script would, and by rename as sed -i and most editors do. No address is
// ever given twice; a station that reads the file in the middle of an edit
// in place is refused that once.
TEST(AddressPoolTest, APoolEditedInPlaceAndByRenameWhileProcessesTakeNeverGivesOneTwice)
{
    constexpr int CHILDREN = 4;
    constexpr int EACH = 100;
    CTempFolder folder;
    const std::string path = folder.Write("line.pool", Block(FIRST, FIRST + 99));
    std::vector<pid_t> children;
    for (int c = 0; c < CHILDREN; ++c) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            TakeInChild(path, folder.Path("notes" + std::to_string(c)), EACH, -1, true);
        children.push_back(pid);
    }
    // The block grows by ten at each edit, so the children never run dry.
    int edits = 0;
    for (DeviceAddress last = FIRST + 109;; last += 10, ++edits) {
        bool running = false;
        for (pid_t pid : children)
            running = running || waitpid(pid, nullptr, WNOHANG) == 0;
        if (!running && edits > 0)
            break;
        const std::string content = Block(FIRST, last);
        if (edits % 2 == 0) {
            const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
            close(fd);
        } else {
            folder.Write("line.pool.edit", content);
            ASSERT_EQ(rename(folder.Path("line.pool.edit").c_str(), path.c_str()), 0);
        }
    }
    for (pid_t pid : children)
        waitpid(pid, nullptr, 0);

    CPoolStatus status;
    std::string error;
    ASSERT_TRUE(CFilePool(path).Status(status, error)) << error;
    const std::vector<std::string> lines = NotedLines(folder, CHILDREN);
    std::set<std::string> addresses;
    for (const std::string& line : lines)
        EXPECT_TRUE(addresses.insert(line.substr(0, 17)).second) << "twice: " << line;
    EXPECT_EQ(addresses.size(), status.handed);
    EXPECT_GT(edits, 1);
}

// The operator may lengthen the block; what was handed out stays handed out.
TEST(AddressPoolTest, ALongerBlockGoesOnWhereTheShorterEnded)
{
    CTempFolder folder;
    const std::string path = folder.Write("line.pool", Block(FIRST, FIRST));
    CPoolGrant grant;
    std::string error;
    ASSERT_TRUE(CFilePool(path).Take({}, grant, error)) << error;
    ASSERT_FALSE(CFilePool(path).Take({}, grant, error));
    folder.Write("line.pool", Block(FIRST, FIRST + 1));
    ASSERT_TRUE(CFilePool(path).Take({}, grant, error)) << error;
    EXPECT_EQ(grant.address, FIRST + 1);
}

TEST(AddressPoolTest, ProcessesSharingThePoolNeverGetOneAddressTwice)
{
    constexpr int CHILDREN = 4;
    constexpr int EACH = 100;
    CTempFolder folder;
    const std::string path = folder.Write("line.pool", Block(FIRST, FIRST + 999));
    std::vector<pid_t> children;
    for (int c = 0; c < CHILDREN; ++c) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            TakeInChild(path, folder.Path("notes" + std::to_string(c)), EACH);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const std::vector<std::string> lines = NotedLines(folder, CHILDREN);
    const std::set<std::string> distinct(lines.begin(), lines.end());
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(CHILDREN * EACH));
    EXPECT_EQ(distinct.size(), lines.size());
    // Together they took the first 400 addresses, each with its own serial number.
    std::set<std::string> expected;
    for (int i = 0; i < CHILDREN * EACH; ++i)
        expected.insert(DeviceAddressText(FIRST + i) + " " + std::to_string(i + 1));
    EXPECT_EQ(distinct, expected);
}

TEST(AddressPoolTest, ProcessesKilledAtAnyMomentLoseAddressesButNeverReuseOne)
{
    constexpr int ROUNDS = 40;
    CTempFolder folder;
    const std::string path = folder.Write("line.pool", Block(FIRST, FIRST + 99999));
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    for (int round = 0; round < ROUNDS; ++round) {
        // The first child tells when it holds its first address; the kill
        // comes a random moment after that, so on a loaded machine too every
        // round kills it while it is taking. The second is killed wherever
        // it happens to be, perhaps before its first.
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        std::vector<pid_t> children;
        for (int c = 0; c < 2; ++c) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(started[0]);
                if (c == 1)
                    close(started[1]);
                TakeInChild(path, folder.Path("notes" + std::to_string(2 * round + c)), 100000,
                            c == 0 ? started[1] : -1);
            }
            children.push_back(pid);
        }
        close(started[1]);
        const bool tookOne = ByteArrives(started[0], std::chrono::seconds(20));
        close(started[0]);
        if (tookOne)
            usleep(static_cast<useconds_t>(delayUs(random)));
        for (pid_t pid : children) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        ASSERT_TRUE(tookOne) << "round " << round << ": the first child never took an address";
    }

    CPoolStatus status;
    std::string error;
    ASSERT_TRUE(CFilePool(path).Status(status, error)) << error;
    const std::vector<std::string> lines = NotedLines(folder, 2 * ROUNDS);
    std::set<DeviceAddress> distinct;
    for (const std::string& line : lines) {
        const auto address = ParseDeviceAddress(line.substr(0, 17));
        ASSERT_TRUE(address.has_value()) << line;
        EXPECT_TRUE(distinct.insert(*address).second) << "twice: " << line;
        EXPECT_LE(*address, status.LastHanded()) << "handed out but not recorded: " << line;
    }
    // Every round's first child took at least one.
    EXPECT_GE(status.handed, static_cast<std::uint64_t>(ROUNDS));
    // The pool still hands out, right after the last one recorded.
    CPoolGrant grant;
    ASSERT_TRUE(CFilePool(path).Take({}, grant, error)) << error;
    EXPECT_EQ(grant.address, status.LastHanded() + 1);
}

TEST(DeviceAddressTest, ReadsAndWritesTheUsualNotationAndTheEepromOrder)
{
    EXPECT_EQ(ParseDeviceAddress("00:1a:7D:10:00:2A"), std::optional<DeviceAddress>(0x001A7D10002A));
    EXPECT_EQ(DeviceAddressText(0x001A7D10002A), "00:1A:7D:10:00:2A");
    for (const char* bad : {"", "00:1A:7D:10:00", "00:1A:7D:10:00:2A:", "00:1A:7D:10:00:2G", "001A7D10002A00000",
                            "00 1A 7D 10 00 2A"})
        EXPECT_FALSE(ParseDeviceAddress(bad).has_value()) << bad;

    // The EEPROM holds the least significant byte first: the match text shows bytes 5 to 0.
    std::uint8_t bytes[DEVICE_ADDRESS_BYTES];
    DeviceAddressToEeprom(0x001A7D10002A, bytes);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 6), (std::vector<std::uint8_t>{0x2A, 0x00, 0x10, 0x7D, 0x1A, 0x00}));
    EXPECT_EQ(DeviceAddressFromEeprom(bytes), 0x001A7D10002Au);
}
