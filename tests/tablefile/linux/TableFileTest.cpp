/*
 * Loads tables through CLoad from paths that are no ordinary readable file, and checks the result,
 * the operator's messages and, where the load must change nothing, the store. Two tests use a
 * FIFO: one without a writer, one with a writer thread that sends a single line or keeps on
 * writing. The parameterised test turns a kind's name into a path and expects the same message for
 * each kind. Every case makes its own CTempFolder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>
#include <csignal>
#include <thread>

#include "tablefile/TableFile.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CaseName.h"
#include "tests/tablefile/TableLoad.h"

namespace {

const char* const OPEN_FAILED = "Could not open file!";

TEST(TableStreamTest, FifoThatNoProgramWritesIntoIsRefusedAfterAWait)
{
    CTempFolder folder;
    const std::string path = folder.Path("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    CLoad load(path);
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(load.op.Texts(),
              std::vector<std::string>{"Could not open file!\nNothing wrote into the FIFO within 2 seconds."});
    EXPECT_TRUE(load.StoreUntouched());
}

// One writer: what it writes and closes loads; writing without end meets the bound.
TEST(TableStreamTest, FifoLoadsWhatItsWriterSendsAndAnEndlessOneStops)
{
    // By default, writing to a FIFO whose reader has closed kills the whole process. With the
    // signal ignored, write returns -1 instead and the writer's loop ends.
    std::signal(SIGPIPE, SIG_IGN); // the writer outlives the reader
    for (const bool endless : {false, true}) {
        CTempFolder folder;
        const std::string path = folder.Path("fifo");
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        // Opening a FIFO for writing blocks until a reader opens it, and that reader is the CLoad
        // below, so the writer needs a thread of its own.
        std::thread writer([&path, endless] {
            const int fd = ::open(path.c_str(), O_WRONLY);
            if (fd < 0)
                return;
            const std::string text = endless ? std::string(4096, '\n') : std::string("0000 AB CD\n");
            while (::write(fd, text.data(), text.size()) > 0 && endless) {
            }
            ::close(fd);
        });
        CLoad load(path);
        // The thread holds path by reference, so it must end before path goes out of scope.
        writer.join();
        if (endless) {
            EXPECT_FALSE(load.ok);
            EXPECT_EQ(load.op.Texts(), std::vector<std::string>{TOO_BIG});
        } else {
            EXPECT_TRUE(load.ok);
            EXPECT_EQ(load.Table(), "ABCD");
        }
    }
}

class TableOpenFailureTest : public testing::TestWithParam<const char*> {};

TEST_P(TableOpenFailureTest, SaysItCouldNotOpen)
{
    CTempFolder folder;
    const std::string kind = GetParam();
    // A kind without a branch below leaves the path empty, so a new name in the list needs its own
    // branch.
    std::string path;
    if (kind == "missing") {
        path = folder.Path("no-such-table.txt");
    } else if (kind == "missing-folder") {
        path = folder.Path("no-such-folder/table.txt");
    } else if (kind == "folder") {
        path = folder.Path("");
    } else if (kind == "symlink-loop") {
        path = folder.Path("loop");
        // The link points at itself, so resolving it fails.
        std::filesystem::create_symlink(path, path);
    } else if (kind == "endless-device" || kind == "empty-device") {
        // Devices, never tables: /dev/zero would be read without end.
        path = kind == "endless-device" ? "/dev/zero" : "/dev/null";
    } else if (kind == "unreadable") {
        if (::geteuid() == 0)
            GTEST_SKIP() << "root reads files whatever their permission bits";
        // Mode 0200 leaves the owner write permission only, so opening for reading is refused.
        path = folder.Write("secret.txt", "0000 12\n");
        ::chmod(path.c_str(), 0200);
    }
    CLoad load(path);
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(load.op.Texts(), std::vector<std::string>{OPEN_FAILED});
    EXPECT_TRUE(load.StoreUntouched());
}

INSTANTIATE_TEST_SUITE_P(Cases, TableOpenFailureTest,
                         testing::Values("missing", "missing-folder", "folder", "symlink-loop", "endless-device",
                                         "empty-device", "unreadable"),
                         CaseName);

} // namespace
