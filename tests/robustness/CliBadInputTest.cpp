// Bad input to talvik-cli, run as a script runs it: each gets a clear message
// on standard error and an exit status that says so, and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "tests/cli/CCliTest.h"
#include "tests/robustness/BadInputs.h"

namespace {

namespace fs = std::filesystem;

constexpr int EXIT_FAILED = 1;
// Refused is the status for a table turned down before any command is sent; failed is the one for
// a port or an output file that lets the run down.
constexpr int EXIT_REFUSED = 2;

// Looks for the text anywhere on standard error, so other lines around it do not matter.
bool Says(const CCliResult& result, const std::string& text)
{
    return result.err.find(text) != std::string::npos;
}

// The parameter is an index, not a table: cases are registered before any test runs, when there is
// no folder yet to build the files in.
class CliBadTable : public CCliTest, public ::testing::WithParamInterface<std::size_t> {};

// Refused before the chip hears anything, by verify and by write-table alike.
TEST_P(CliBadTable, IsRefusedBeforeAnyCommand)
{
    // Every case builds the whole set in its own folder and takes one row from it.
    const CBadTable table = MakeBadTables(Folder())[GetParam()];
    if (table.skipReason)
        GTEST_SKIP() << table.skipReason;
    const auto before = Chip().Eeprom();
    // Both commands get the same file, one that only compares and one that would write to the
    // chip, so the two must refuse it alike.
    for (const auto& arguments : {std::vector<std::string> {"verify", table.path},
                                  std::vector<std::string> {"--yes", "write-table", table.path}}) {
        const CCliResult result = RunOnChip(arguments);
        EXPECT_EQ(result.exitStatus, EXIT_REFUSED) << arguments.front() << ": " << result.err;
        EXPECT_TRUE(Says(result, table.lastMessage)) << result.err;
    }
    // Counted after both runs: not even a harmless query may have gone out. The contents are
    // compared as well, with the copy taken before the first run.
    EXPECT_EQ(Chip().CommandCount(), 0u);
    EXPECT_EQ(Chip().Eeprom(), before);
}

INSTANTIATE_TEST_SUITE_P(Files, CliBadTable, ::testing::Range<std::size_t>(0, std::size(BAD_TABLE_NAMES)),
                         [](const auto& info) { return std::string(BAD_TABLE_NAMES[info.param]); });

class CliBadPort : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CliBadPort, FailsAtOnceWithTheOpenMessage)
{
    // This fixture has no chip, so the folder is the test's own and the port is named on the
    // command line.
    CTempFolder folder;
    const CBadPort port = MakeBadPorts(folder)[GetParam()];
    const CCliResult read = RunCli({"--port", port.path, "read-eeprom", "0000", "10"});
    EXPECT_EQ(read.exitStatus, EXIT_FAILED);
    // The line end belongs to the search text, so the cause must be the last thing on its line.
    EXPECT_TRUE(Says(read, port.openFailure + "\n")) << read.err;
    EXPECT_TRUE(Says(read, "Read EEPROM fail!")) << read.err;
    // A script reading standard output must not take an error text for data.
    EXPECT_EQ(read.out, "");

    const std::string dump = folder.Path("dump.txt");
    const CCliResult dumped = RunCli({"--port", port.path, "dump", dump});
    EXPECT_EQ(dumped.exitStatus, EXIT_FAILED);
    EXPECT_TRUE(Says(dumped, "Dump eeprom fail!")) << dumped.err;
    // The dump's target may not appear, not even empty, when the port could not be opened.
    EXPECT_FALSE(fs::exists(dump));
}

INSTANTIATE_TEST_SUITE_P(Paths, CliBadPort, ::testing::Range<std::size_t>(0, std::size(BAD_PORT_NAMES)),
                         [](const auto& info) { return std::string(BAD_PORT_NAMES[info.param]); });

class CliPortGone : public CCliTest {};

// The line closes at the dump's 200th command; the next run of the tool works.
TEST_F(CliPortGone, DumpFailsAndTheNextRunWorks)
{
    SimFault hangUp;
    hangUp.kind = SimFault::Kind::HangUp;
    // A 64K dump takes 512 commands, so the line closes after a good part was read and well before
    // the end.
    hangUp.commandIndex = 200;
    Chip().AddFault(hangUp);
    const std::string dump = Folder().Path("dump.txt");
    const CCliResult dumped = RunOnChip({"--size", "64K", "dump", dump});
    EXPECT_EQ(dumped.exitStatus, EXIT_FAILED);
    EXPECT_TRUE(Says(dumped, "Error in Communications!")) << dumped.err;
    EXPECT_TRUE(Says(dumped, "Dump eeprom fail!")) << dumped.err;
    EXPECT_FALSE(fs::exists(dump));

    // Fresh bytes at a known address show that the second run really reads the chip over a working
    // line.
    Chip().SetEeprom(0x0040, {0xCA, 0xFE});
    const CCliResult read = RunOnChip({"read-eeprom", "0040", "02"});
    EXPECT_EQ(read.exitStatus, 0) << read.err;
    EXPECT_EQ(read.out, "CAFE\n");
}

class CliBadDump : public CCliTest {};

TEST_F(CliBadDump, FullDiskIsReportedAsAFailure)
{
    const CCliResult result = RunOnChip({"dump", "/dev/full"});
    EXPECT_EQ(result.exitStatus, EXIT_FAILED);
    EXPECT_TRUE(Says(result, "Writing /dev/full failed (No space left on device)!\nThe dump was not saved; /dev/full is now incomplete."))
        << result.err;
    EXPECT_FALSE(Says(result, "saved successfully"));
}

TEST_F(CliBadDump, ReadOnlyFolderIsReportedAndGetsNoFile)
{
    if (PermissionsDoNotBind())
        GTEST_SKIP() << "root writes into a folder whatever its permission bits say";
    const std::string folder = Folder().Path("read-only");
    fs::create_directory(folder);
    // Without the write right no file can be created inside, while read and execute still let
    // is_empty look into the folder below.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    const CCliResult result = RunOnChip({"dump", folder + "/dump.txt"});
    EXPECT_EQ(result.exitStatus, EXIT_FAILED);
    EXPECT_TRUE(Says(result, "open file fail\nPermission denied\n")) << result.err;
    // An empty folder also rules out a temporary file under another name.
    EXPECT_TRUE(fs::is_empty(folder));
}

} // namespace
