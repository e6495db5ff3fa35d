/*
 * Checks the dump of the simulated chip's EEPROM to a text file, and how the file's path is
 * completed. DumpEeprom reads the chip in 128-byte commands, and the tests show that it opens the
 * file only after the reads: a failed read leaves an old file as it was, and a bad path is
 * reported after the last read. The size argument is a power of two in kilobytes, so 0 means 1K, 2
 * means 4K and 6 means 64K.
 */
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "procedures/DumpEeprom.h"
#include "tablefile/DumpFile.h"
#include "tablefile/TableFile.h"
#include "tests/procedures/CProcedureTest.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CaseName.h"

using ::testing::ElementsAre;

namespace {

namespace fs = std::filesystem;

struct CPathCase {
    const char* path;
    const char* dumped;
};
void PrintTo(const CPathCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class DumpPath : public ::testing::TestWithParam<CPathCase> {};

// The ending counts in capitals too, and anywhere in the last five characters. "dump.txt1" ends in
// ".txt1" and stays as it is, while "dump.txt12" ends in "txt12", without the dot, and gets
// ".txt".
INSTANTIATE_TEST_SUITE_P(Names, DumpPath,
                         ::testing::Values(CPathCase{"C:\\work\\dump", "C:\\work\\dump.txt"},
                                           CPathCase{"/tmp/Dump.TXT", "/tmp/Dump.TXT"},
                                           CPathCase{"/tmp/dump.Txt", "/tmp/dump.Txt"},
                                           CPathCase{"/tmp/dump.text", "/tmp/dump.text.txt"},
                                           CPathCase{"/tmp/dump.txt1", "/tmp/dump.txt1"},
                                           CPathCase{"/tmp/dump.txt12", "/tmp/dump.txt12.txt"},
                                           CPathCase{"/tmp/a.txt/dump", "/tmp/a.txt/dump.txt"},
                                           CPathCase{".txt", ".txt"},
                                           CPathCase{"txt", "txt.txt"},
                                           CPathCase{"", ".txt"}));

TEST_P(DumpPath, TxtIsAppendedUnlessWithinTheLastFiveCharacters)
{
    EXPECT_EQ(DumpPathWithTxt(GetParam().path), GetParam().dumped);
}

class DumpEepromTest : public CProcedureTest {
protected:
    static std::string Contents(const fs::path& path) { return ReadWholeFile(path.string()); }

    // Members are made in the order of their declaration, so m_folder must stay above m_dir, which
    // takes its path from it.
    CTempFolder m_folder;
    const fs::path m_dir = m_folder.Path("");
};

class DumpSizes : public DumpEepromTest, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Sizes, DumpSizes, ::testing::Values(2, 6), [](const auto& info) {
    return std::to_string(1 << info.param) + "K";
});

TEST_P(DumpSizes, FileListsTheWholeEepromAndLoadsBackAsItsTable)
{
    const int size = 1024 << GetParam();
    const Bytes image = PatternImage(CSimChip::EEPROM_SIZE);
    // The whole EEPROM is filled even for a 4K dump, so bytes past the asked size would show up in
    // the file.
    m_chip->SetEeprom(0, image);
    const std::string path = (m_dir / "dump").string();

    EXPECT_EQ(DumpEeprom(Context(), path, GetParam()), ProcedureResult::Done);
    // 4K takes 32 reads and 64K takes 512. The progress below counts bytes, not reads.
    EXPECT_EQ(m_chip->CommandCount(), static_cast<std::size_t>(size / 128));
    EXPECT_EQ(m_progress.Pos(), size);
    EXPECT_THAT(Messages(), ElementsAre(WarningBox(path + ".txt is saved successfully!")));

    // The same listing the writer makes of the chip's bytes, and it reads back as them.
    CCapturedOperator quiet;
    const std::string reference = (m_dir / "reference.txt").string();
    ASSERT_TRUE(WriteDumpFile(reference, image.data(), size, quiet));
    EXPECT_EQ(Contents(path + ".txt"), Contents(reference));
    std::vector<char> table(TABLE_TEXT_CAPACITY);
    std::int32_t count = 0;
    ASSERT_TRUE(ReadTableFile(path + ".txt", table.data(), &count, quiet));
    EXPECT_EQ(std::string(table.data(), static_cast<std::size_t>(count)), TableOf(Bytes(image.begin(), image.begin() + size)));
}

class DumpReadFailure : public DumpEepromTest, public ::testing::WithParamInterface<CFaultCase> {};

// The indexes count commands from 0 and all lie within the 32 reads of a 4K dump. The short answer
// lacks one of its 128 bytes.
INSTANTIATE_TEST_SUITE_P(Faults, DumpReadFailure,
                         ::testing::Values(CFaultCase{"FirstReadStatus", SimFault::Kind::Status, 0},
                                           CFaultCase{"ShortAnswer", SimFault::Kind::ShortData, 3, 127},
                                           CFaultCase{"HangUpInTheMiddle", SimFault::Kind::HangUp, 5}),
                         CaseName);

TEST_P(DumpReadFailure, LeavesAnExistingFileUntouched)
{
    m_chip->AddFault(FaultOf(GetParam()));
    const fs::path path = m_dir / "keep.txt";
    std::ofstream(path) << "an earlier dump";

    EXPECT_EQ(DumpEeprom(Context(), path.string(), 2), ProcedureResult::Failed);
    EXPECT_EQ(Contents(path), "an earlier dump");
    // Nothing is sent after the failing read: a fault at index 5 leaves six commands.
    EXPECT_EQ(m_chip->CommandCount(), static_cast<std::size_t>(GetParam().commandIndex + 1));
    EXPECT_EQ(Headlines().back(), PlainBox("Dump eeprom fail!"));
    EXPECT_NE(LastMessage(), PlainBox("Dump eeprom fail!")); // and why, below
    EXPECT_EQ(fs::directory_iterator(m_dir)->path(), path); // no other file appeared
}

TEST_F(DumpEepromTest, FileThatCannotBeCreatedIsReportedAfterTheRead)
{
    // The folder "missing" is not made, so the file cannot be created.
    const std::string path = (m_dir / "missing" / "dump.txt").string();
    EXPECT_EQ(DumpEeprom(Context(), path, 0), ProcedureResult::Failed);
    // All 1024 / 128 = 8 reads were done although the file could not be opened.
    EXPECT_EQ(m_chip->CommandCount(), 8u);
    EXPECT_THAT(Messages(), ElementsAre(WarningBox("open file fail\nNo such file or directory")));
}

TEST_F(DumpEepromTest, PortThatCannotOpenIsReportedBeforeTheFailure)
{
    const fs::path path = m_dir / "dump.txt";
    EXPECT_EQ(DumpEeprom(ContextWithoutPort(), path.string(), 0), ProcedureResult::Failed);
    const auto messages = m_op.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].kind, MessageKind::Warning);
    // rfind from position 0 checks just the start of the message, because the system's own error
    // text follows and can differ.
    EXPECT_EQ(LastMessage().rfind(PlainBox(WithCause("Dump eeprom fail!", "The port could not be opened: "
                                                                           "/dev/talvik-no-such-port")),
                                  0),
              0u)
        << LastMessage();
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
