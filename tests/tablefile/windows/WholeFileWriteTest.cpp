/*
 * Checks WriteWholeFile on Windows through the outcome it returns, the content read back and the
 * number of entries left in the folder. A new or existing file must end with exactly the given
 * bytes and no temporary beside it. Targets that cannot be opened give OpenFailed and change
 * nothing, while a failure during a write in place gives Incomplete.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <windows.h>

#include "tablefile/SystemFile.h"
#include "tablefile/WholeFileWrite.h"
#include "tests/support/CTempFolder.h"

namespace {

// Counts the folder's direct entries, subfolders included, so a leftover temporary raises the
// number by one.
int FilesIn(const std::string& folder)
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

TEST(WindowsWholeFile, ANewNameGetsTheWholeContentAndNoTemporaryStays)
{
    CTempFolder folder;
    const std::string path = folder.Path("dump.txt");
    // The 6 counts the CR and LF as they stand; a write in text mode would add another CR before
    // the LF.
    ASSERT_EQ(WriteWholeFile(path, "0102\r\n", 6).outcome, WholeFileWriteOutcome::Written);
    EXPECT_EQ(ReadWholeFile(path), "0102\r\n");
    EXPECT_EQ(FilesIn(folder.Path("")), 1);
}

TEST(WindowsWholeFile, AnExistingFileIsReplacedWhole)
{
    CTempFolder folder;
    // 5000 characters shrink to 5, so a file that was not truncated would show its old tail.
    const std::string path = folder.Write("dump.txt", std::string(5000, 'x'));
    ASSERT_EQ(WriteWholeFile(path, "short", 5).outcome, WholeFileWriteOutcome::Written);
    EXPECT_EQ(ReadWholeFile(path), "short");
    EXPECT_EQ(FilesIn(folder.Path("")), 1);
}

TEST(WindowsWholeFile, AReadOnlyFileIsRefusedAndStaysAsItWas)
{
    CTempFolder folder;
    const std::string path = folder.Write("kept.txt", "old");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    // Finds out whether the attribute is enforced at all: if this open for writing succeeds, the
    // refusal tested below cannot be expected.
    const HANDLE probe = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        // Windows does not delete a read-only file, so the attribute is cleared before the test
        // leaves, here and at its end.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "read-only is not enforced here (wine run as root writes it anyway)";
    }
    const WholeFileWriteResult result = WriteWholeFile(path, "new", 3);
    // The checks from here on are EXPECTs, so a failing one still lets the last line clear the
    // attribute.
    EXPECT_EQ(result.outcome, WholeFileWriteOutcome::OpenFailed);
    EXPECT_FALSE(result.reason.empty()) << "the cause is named";
    EXPECT_EQ(ReadWholeFile(path), "old");
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsWholeFile, ASecondHardLinkIsWrittenInPlaceAndStaysALink)
{
    CTempFolder folder;
    const std::string path = folder.Write("dump.txt", "old");
    const std::string other = folder.Path("other.txt");
    // The new name comes first and the existing file second.
    ASSERT_TRUE(CreateHardLinkA(other.c_str(), path.c_str(), nullptr));
    ASSERT_EQ(WriteWholeFile(path, "new", 3).outcome, WholeFileWriteOutcome::Written);
    EXPECT_EQ(ReadWholeFile(path), "new");
    // A replacement of dump.txt by a rename would leave "old" under this second name.
    EXPECT_EQ(ReadWholeFile(other), "new");
}

TEST(WindowsWholeFile, AFolderOrAMissingFolderIsRefused)
{
    CTempFolder folder;
    EXPECT_EQ(WriteWholeFile(folder.Path(""), "x", 1).outcome, WholeFileWriteOutcome::OpenFailed);
    EXPECT_EQ(WriteWholeFile(folder.Path("no-such-folder\\dump.txt"), "x", 1).outcome, WholeFileWriteOutcome::OpenFailed);
    // Neither a temporary nor the missing folder was created on the way to the refusal.
    EXPECT_EQ(FilesIn(folder.Path("")), 0);
}

// A name Windows keeps for a device reaches no file: it is refused before anything is opened.
TEST(WindowsWholeFile, ADevicesNameIsRefused)
{
    // An open of NUL would succeed and drop the bytes, so a write there could be reported as done
    // with nothing saved.
    const WholeFileWriteResult result = WriteWholeFile("NUL", "bytes", 5);
    EXPECT_EQ(result.outcome, WholeFileWriteOutcome::OpenFailed);
    EXPECT_FALSE(result.reason.empty());
}

// A folder that refuses a temporary: the file is written in place; a failure
// there leaves it incomplete, and says so.
TEST(WindowsWholeFile, AFolderThatRefusesATemporaryIsWrittenInPlace)
{
    CTempFolder folder;
    const std::string path = folder.Write("dump.txt", "an earlier listing");
    FailNextFileCall(FileCall::CreateTemporary, ERROR_ACCESS_DENIED);
    ASSERT_EQ(WriteWholeFile(path, "new", 3).outcome, WholeFileWriteOutcome::Written);
    EXPECT_EQ(ReadWholeFile(path), "new");

    FailNextFileCall(FileCall::CreateTemporary, ERROR_ACCESS_DENIED);
    // Joined with the refused temporary, this strikes the file itself, hence Incomplete below.
    FailNextFileCall(FileCall::Write, ERROR_DISK_FULL);
    const WholeFileWriteResult result = WriteWholeFile(path, "again", 5);
    EXPECT_EQ(result.outcome, WholeFileWriteOutcome::Incomplete);
    EXPECT_EQ(FilesIn(folder.Path("")), 1);
}

} // namespace
