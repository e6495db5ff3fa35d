#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <windows.h>

#include "tablefile/WholeFileWrite.h"
#include "tests/tablefile/CTempFolder.h"

namespace {

// Counts folders as well as files, without going into subfolders.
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
    ASSERT_EQ(WriteWholeFile(path, "0102\r\n", 6), WholeFileWriteResult::Written);
    EXPECT_EQ(ReadWholeFile(path), "0102\r\n");
    EXPECT_EQ(FilesIn(folder.Path("")), 1);
}

TEST(WindowsWholeFile, AnExistingFileIsReplacedWhole)
{
    CTempFolder folder;
    const std::string path = folder.Write("dump.txt", std::string(5000, 'x'));
    ASSERT_EQ(WriteWholeFile(path, "short", 5), WholeFileWriteResult::Written);
    EXPECT_EQ(ReadWholeFile(path), "short");
    EXPECT_EQ(FilesIn(folder.Path("")), 1);
}

TEST(WindowsWholeFile, AReadOnlyFileIsRefusedAndStaysAsItWas)
{
    CTempFolder folder;
    const std::string path = folder.Write("kept.txt", "old");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(WriteWholeFile(path, "new", 3), WholeFileWriteResult::OpenFailed);
    EXPECT_EQ(ReadWholeFile(path), "old");
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsWholeFile, AFolderOrAMissingFolderIsRefused)
{
    CTempFolder folder;
    EXPECT_EQ(WriteWholeFile(folder.Path(""), "x", 1), WholeFileWriteResult::OpenFailed);
    EXPECT_EQ(WriteWholeFile(folder.Path("no-such-folder\\dump.txt"), "x", 1), WholeFileWriteResult::OpenFailed);
    EXPECT_EQ(FilesIn(folder.Path("")), 0);
}

TEST(WindowsWholeFile, ADeviceIsWrittenInPlace)
{
    EXPECT_EQ(WriteWholeFile("NUL", "bytes", 5), WholeFileWriteResult::Written);
}

} // namespace
