#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tablefile/DumpFile.h"
#include "tablefile/SystemFile.h"
#include "tablefile/WholeFileWrite.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CaseName.h"
#include "tests/tablefile/DumpFolder.h"

// A failure on the safe path, made through the platform's adapter, leaves the
// file exactly as it was and no temporary beside it.
namespace {

// Any error code: what counts is where the call fails.
constexpr long SOME_ERROR = 5;
// An error that does not say the folder refuses a temporary (ENOSPC on POSIX,
// a printer's error on Windows): no reason to write in place.
constexpr long NO_REFUSAL = 28;

constexpr char OLD_BYTES[] = "an earlier listing\r\n\0\xFF kept byte for byte";
const std::string OLD_CONTENT(OLD_BYTES, sizeof OLD_BYTES - 1);

struct CFailedCall {
    const char* name;
    FileCall call;
};
void PrintTo(const CFailedCall& c, std::ostream* os) { *os << c.name; }

class SafePathFailure : public ::testing::TestWithParam<CFailedCall> {
protected:
    void TearDown() override { FailNextFileCall(GetParam().call, 0); }
};

TEST_P(SafePathFailure, LeavesTheOldFileWholeAndSaysSo)
{
    CTempFolder folder;
    const std::string path = folder.Write("dump.txt", OLD_CONTENT);
    const auto bytes = CountingBytes(1024);
    FailNextFileCall(GetParam().call, SOME_ERROR);
    CCapturedOperator op;
    EXPECT_FALSE(WriteDumpFile(path, bytes.data(), 1024, op));
    EXPECT_EQ(ReadWholeFile(path), OLD_CONTENT);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string> {"dump.txt"});
    ASSERT_EQ(op.Texts().size(), 1u);
    const std::string text = op.Texts().front();
    EXPECT_EQ(text.rfind("Writing " + path + " failed (", 0), 0u) << text;
    const std::string end = ")!\nThe dump was not saved; " + path + " is unchanged.";
    EXPECT_NE(text.find(end), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Calls, SafePathFailure,
                         ::testing::Values(CFailedCall {"Write", FileCall::Write}, CFailedCall {"Sync", FileCall::Sync},
                                           CFailedCall {"Close", FileCall::Close},
                                           CFailedCall {"Rename", FileCall::Rename}),
                         CaseName);

TEST(WholeFileReplace, AFailureOnANewNameLeavesNoFile)
{
    CTempFolder folder;
    const std::string path = folder.Path("new.txt");
    const auto bytes = CountingBytes(16);
    FailNextFileCall(FileCall::Sync, SOME_ERROR);
    CCapturedOperator op;
    EXPECT_FALSE(WriteDumpFile(path, bytes.data(), 16, op));
    EXPECT_TRUE(FolderNames(folder).empty());
    ASSERT_EQ(op.Texts().size(), 1u);
    EXPECT_NE(op.Texts().front().find("The dump was not saved; " + path + " was not created."), std::string::npos);
}

// A temporary that cannot be made for want of space is no reason to write in place.
TEST(WholeFileReplace, ATemporaryThatCannotBeMadeChangesNothing)
{
    CTempFolder folder;
    const std::string path = folder.Write("dump.txt", OLD_CONTENT);
    FailNextFileCall(FileCall::CreateTemporary, NO_REFUSAL);
    const WholeFileWriteResult result = WriteWholeFile(path, "new", 3);
    FailNextFileCall(FileCall::CreateTemporary, 0);
    EXPECT_NE(result.outcome, WholeFileWriteOutcome::Written);
    EXPECT_EQ(ReadWholeFile(path), OLD_CONTENT);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string> {"dump.txt"});
}

// The folder's sync comes after the rename: the new content is there, but not yet safe from a power loss.
TEST(WholeFileReplace, AFolderThatCannotBeSyncedIsToldApart)
{
    CTempFolder folder;
    const std::string path = folder.Write("state.txt", OLD_CONTENT);
    FailNextFileCall(FileCall::SyncFolder, SOME_ERROR);
    const WholeFileWriteResult result = WriteWholeFile(path, "new", 3);
    EXPECT_EQ(result.outcome, WholeFileWriteOutcome::Written);
    EXPECT_FALSE(result.durable);
    EXPECT_EQ(ReadWholeFile(path), "new");
    EXPECT_EQ(FolderNames(folder), std::vector<std::string> {"state.txt"});
    EXPECT_TRUE(WriteWholeFile(path, "again", 5).durable);
}

} // namespace
