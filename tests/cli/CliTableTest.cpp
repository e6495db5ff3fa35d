// Table files through the command line: verify, verify --all, write-table with
// and without --verify, and dump, whose listing loads back as a table.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/CCliTest.h"

namespace {

// Runs the tool against a simulated chip with small tables written by the test, then compares the
// exit status, both output streams, the raw commands the chip received and the bytes it holds
// afterwards. The fixture first gives the chip known contents; a test may then add faults, which
// have to be in place before the run they disturb. Status 3 stands for a difference found by a
// verification, and 1 for a command that failed. Commands appear as hexadecimal text: opcode with
// the low byte first, parameter length, address with the low byte first, data length, data.
const std::string WRITE_QUESTION = "Write the selected file to E2PROM! \nAre you sure? [y/N] ";

// The first byte of a read's data, replaced on the wire: the answer carries 0xEE there.
SimFault CorruptFirstReadByte()
{
    SimFault fault;
    fault.kind = SimFault::Kind::Garbage;
    // Limits the fault to EEPROM reads, so a write before the read-back is answered normally and
    // the chip really holds the new bytes.
    fault.opcode = 0xFC29;
    fault.garbage = {0xEE};
    // Counted from 0: indicator 1 byte, event code and length 2, packet count 1, opcode 2, status
    // 1 and echo 3 make 10 bytes, so offset 10 is the first byte of data.
    fault.garbageOffset = 10; // H4 indicator, event header, status and the three echo bytes
    return fault;
}

class CliTableTest : public CCliTest {
protected:
    void SetUp() override
    {
        CCliTest::SetUp();
        // Each byte holds its own address, so a byte left unwritten or read from the wrong place
        // is recognised by its value.
        Chip().SetEeprom(0, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07});
    }

    // The file name is fixed, so a test has one table at a time and a later call replaces the
    // earlier one.
    std::string Table(const std::string& rows) { return Folder().Write("table.txt", rows); }

    // A chip that sends each answer again, on its own 30 ms ahead of its next
    // answer, and refuses the vendor command of this index.
    void RepeatEveryAnswerAndRefuse(int command)
    {
        SimFault twice;
        twice.kind = SimFault::Kind::Twice;
        // -1 sets no limit: the repeating goes on for the whole run.
        twice.times = -1;
        twice.gapMs = 30;
        Chip().AddFault(twice);
        SimFault refused;
        refused.kind = SimFault::Kind::Status;
        // Vendor commands are counted from 0, so index 2 refuses the third write of a table with
        // three runs.
        refused.commandIndex = command;
        Chip().AddFault(refused);
    }
};

TEST_F(CliTableTest, VerifyMatchPrintsTheDeviceAddress)
{
    Chip().SetEeprom(0, {0xC0, 0xFF, 0xEE, 0x12, 0x34, 0x56});
    const CCliResult result = RunOnChip({"verify", Table("0000 C0 FF EE 12 34 56 ** **\n")});
    EXPECT_EQ(result.exitStatus, 0);
    // The first six bytes are printed in reverse order: C0 FF EE 12 34 56 becomes
    // 56:34:12:EE:FF:C0.
    EXPECT_EQ(result.out, "E2PROM Table Match! \nAddress = 56:34:12:EE:FF:C0\n");
    EXPECT_EQ(result.err, "");
    // One read of 8 bytes from 0x0000: the two ** at the end of the row are read along with the
    // rest but not compared.
    EXPECT_EQ(CommandsHex(), std::vector<std::string>({"29FC03000008"}));
}

TEST_F(CliTableTest, VerifyMismatchPrintsTheFirstDifferenceOnBothStreams)
{
    // The table differs at 0003 and at 0005; without --all only the first difference is named.
    const CCliResult result = RunOnChip({"verify", Table("0000 00 01 02 33 04 55\n")});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.out, "Verify Fail! first addr:0003, file:33, eeprom:03\n");
    EXPECT_EQ(result.err, "Verify Fail! first addr:0003, file:33, eeprom:03\n");
}

TEST_F(CliTableTest, VerifyAllListsEveryDifferingRangeThenTheResult)
{
    // Neighbouring differences at 1 and 2 join into one range, the equal bytes 3 and 4 end it, and
    // 5 stands alone. The ** at 6 is not compared.
    const CCliResult result = RunOnChip({"verify", "--all", Table("0000 00 11 22 03 04 55 ** 07\n")});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.out, "0001-0002 file:1122 eeprom:0102\n"
                          "0005-0005 file:55 eeprom:05\n"
                          "Verify Fail! first addr:0001, file:11, eeprom:01\n");
    EXPECT_EQ(result.err, "Verify Fail! first addr:0001, file:11, eeprom:01\n");
}

TEST_F(CliTableTest, VerifyAllOfAMatchingTableListsNothing)
{
    const CCliResult result = RunOnChip({"verify", "--all", Table("0000 00 01 ** 03\n")});
    EXPECT_EQ(result.exitStatus, 0);
    // Tests the beginning only: a listed range would stand before this line, while other text may
    // follow it.
    EXPECT_EQ(result.out.rfind("E2PROM Table Match! \n", 0), 0u) << result.out;
}

TEST_F(CliTableTest, TableOfTheWrongFormatIsRefusedWithTheReadersBoxes)
{
    for (const char* command : {"verify", "write-table"}) {
        const std::string table = Table("; a comment\n0000 00 01\n0010 00 G1\n");
        const CCliResult result = RunOnChip({"--yes", command, table});
        EXPECT_EQ(result.exitStatus, 2) << command;
        // Below the window's boxes, where in the file: line 3, column 9.
        EXPECT_EQ(result.err, "c = G\nThe format of EEPROM table is wrong!\n" + table + ":3:9: c = G\n") << command;
    }
    EXPECT_TRUE(CommandsHex().empty());
}

TEST_F(CliTableTest, WriteTableAsksThenWritesTheRunsTheTableSets)
{
    const CCliResult result = RunOnChip({"--yes", "write-table", "--no-verify", Table("0000 11 22 ** 44\n")});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, WRITE_QUESTION + "y\nWrite Table OK!\n");
    // The ** splits the row into two writes: 2 bytes at 0x0000 with 5 bytes of parameters, and 1
    // byte at 0x0003 with 4. No read follows because of --no-verify.
    EXPECT_EQ(CommandsHex(), std::vector<std::string>({"27FC050000021122", "27FC0400030144"}));
    EXPECT_EQ(HexOf(Chip().Eeprom(0, 5)), "1122024404"); // the "**" byte left as it was
}


// A chip that sends each answer again, on its own just ahead of its next answer,
// and refuses the last run: without a read-back the runs are confirmed, and the
// repeated success is not taken for that run's.
TEST_F(CliTableTest, WriteTableWhoseLastRunARepeatingChipRefusesFails)
{
    RepeatEveryAnswerAndRefuse(2);
    const CCliResult result = RunOnChip({"--yes", "write-table", "--no-verify", Table("0000 11 ** 22 ** 33\n")});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, WRITE_QUESTION + "y\nWrite EEPROM Table Fail!\n"
                                           "The chip refused the command: status 0x01 (Unknown HCI Command).\n");
    // The runs lie at 0, 2 and 4. The first two were written before the refusal and stay written;
    // address 4 keeps its 04.
    EXPECT_EQ(HexOf(Chip().Eeprom(0, 5)), "1101220304");
}

// The same chip under --verify: no confirming exchange follows the writes, the
// repeat passes for the refused run's answer, and the read-back names the run.
TEST_F(CliTableTest, WriteTableVerifyFindsTheRunARepeatingChipRefused)
{
    RepeatEveryAnswerAndRefuse(2);
    const CCliResult result = RunOnChip({"--yes", "write-table", "--verify", Table("0000 11 ** 22 ** 33\n")});
    // Status 3 and not 1: the refusal is noticed as a difference in the read-back and not as a
    // failed write.
    EXPECT_EQ(result.exitStatus, 3) << result.err;
    EXPECT_NE(result.err.find("Verify Fail! first addr:0004, file:33, eeprom:04"), std::string::npos) << result.err;
    EXPECT_EQ(HexOf(Chip().Eeprom(0, 5)), "1101220304");
    // An in-step exchange at the start and, after the late refusal, before the read; none between the writes.
    for (const std::size_t position : Chip().StandardCommandPositions())
        EXPECT_TRUE(position == 0 || position >= 3) << "a Read Local Version Information after write " << position;
}

TEST_F(CliTableTest, WriteTableWithoutAnAnswerSendsNothing)
{
    // With neither --yes nor a terminal to ask at, the question counts as answered No, and that
    // answer is written after it.
    const CCliResult result = RunOnChip({"write-table", Table("0000 11 22\n")});
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.err, WRITE_QUESTION + "n\n");
    EXPECT_TRUE(CommandsHex().empty());
}

// The read-back is the command line's default; --verify asks for it by name.
TEST_F(CliTableTest, WriteTableVerifyReadsBackTheTableAsVerifyDoes)
{
    const std::string table = Table("0000 11 22 ** 44\n");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string> {"--yes", "write-table", "--verify", table},
          std::vector<std::string> {"--yes", "write-table", table}}) {
        // Both rounds must send the same three commands, so the list of the first is dropped. The
        // second round writes again although the chip already holds the bytes.
        Chip().ClearCommands();
        const CCliResult result = RunOnChip(arguments);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(CommandsHex(), std::vector<std::string>({"27FC050000021122", "27FC0400030144", "29FC03000004"}))
            << arguments.size();
    }
}

// "A*" is written as A0, yet no verification may call it a match: both say so alike.
TEST_F(CliTableTest, WriteTableVerifyAndVerifyAgreeOnASingleStar)
{
    const std::string table = Table("0000 A* 22\n");
    const CCliResult written = RunOnChip({"--yes", "write-table", "--verify", table});
    const CCliResult verified = RunOnChip({"verify", table});
    const std::string mismatch = "Verify Fail! first addr:0000, file:A*, eeprom:A0\n";
    EXPECT_EQ(written.exitStatus, 3);
    EXPECT_EQ(verified.exitStatus, 3);
    // The write itself succeeded and says so; the mismatch comes after it, and it alone decides
    // the status.
    EXPECT_EQ(written.err, WRITE_QUESTION + "y\nWrite Table OK!\n" + mismatch);
    EXPECT_EQ(verified.out, mismatch);
}

TEST_F(CliTableTest, EmptyTableIsRefusedWithNothingSent)
{
    const std::string table = Table("; only a comment\n");
    const CCliResult verified = RunOnChip({"verify", table});
    // No question appears in the message even though --yes would have answered it: the empty table
    // is refused before the question.
    const CCliResult written = RunOnChip({"--yes", "write-table", table});
    EXPECT_EQ(verified.exitStatus, 2);
    EXPECT_EQ(verified.err, "The EEPROM table holds no bytes: there is nothing to verify!\n");
    EXPECT_EQ(written.exitStatus, 2);
    EXPECT_EQ(written.err, "The EEPROM table holds no bytes: there is nothing to write!\n");
    EXPECT_TRUE(CommandsHex().empty());
}

TEST_F(CliTableTest, WriteTableVerifyFailsOnADifference)
{
    Chip().AddFault(CorruptFirstReadByte());
    const CCliResult result = RunOnChip({"--yes", "write-table", "--verify", Table("0000 11 22\n")});
    EXPECT_EQ(result.exitStatus, 3);
    // The chip holds 11, but the answer on the wire says EE: the comparison uses what was read
    // back and not what was sent.
    EXPECT_EQ(result.err, WRITE_QUESTION + "y\nWrite Table OK!\nVerify Fail! first addr:0000, file:11, eeprom:EE\n");
}

TEST_F(CliTableTest, WriteTableVerifyWhoseReadFailsEndsWithStatusOne)
{
    SimFault fault;
    fault.kind = SimFault::Kind::Status;
    // Reads are refused while writes go through. With nothing to compare, the run ends with status
    // 1 and the read's failure message, not with a verify result.
    fault.opcode = 0xFC29;
    Chip().AddFault(fault);
    const CCliResult result = RunOnChip({"--yes", "write-table", "--verify", Table("0000 11 22\n")});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, WRITE_QUESTION + "y\nWrite Table OK!\nDump table fail!\n"
                                           "The chip refused the command: status 0x01 (Unknown HCI Command).\n");
}

TEST_F(CliTableTest, WriteEepromVerifyFailsOnADifference)
{
    Chip().AddFault(CorruptFirstReadByte());
    // The read-back of a single write reports a difference in the same form as a table's, with the
    // address given on the command line.
    const CCliResult result = RunOnChip({"write-eeprom", "--verify", "0030", "01", "5A"});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.err, "Write EEPROM OK!\nVerify Fail! first addr:0030, file:5A, eeprom:EE\n");
}

TEST_F(CliTableTest, DumpWritesThePathAsGivenAndLoadsBackAsATable)
{
    const std::string path = Folder().Path("chip");
    const CCliResult dumped = RunOnChip({"--size", "1K", "dump", path});
    EXPECT_EQ(dumped.exitStatus, 0);
    EXPECT_EQ(dumped.out, "");
    EXPECT_EQ(dumped.err, path + " is saved successfully!\n");
    EXPECT_TRUE(std::filesystem::exists(path));
    // The name has no extension, and none may be added: the file is where the user said.
    EXPECT_FALSE(std::filesystem::exists(path + ".txt"));
    // 1024 bytes in 8 commands, which is what reads of 128 bytes give.
    EXPECT_EQ(CommandsHex().size(), 8u);

    Chip().ClearCommands();
    // The size is written with a small k here, which has to mean the same as 1K.
    const CCliResult verified = RunOnChip({"--size", "1k", "verify", path});
    EXPECT_EQ(verified.exitStatus, 0) << verified.out;
}

TEST_F(CliTableTest, DumpOfARelativePathShowsTheFullPath)
{
    const std::string full = Folder().Path("relative.txt");
    const std::string relative = std::filesystem::relative(full).string();
    // Makes sure that the path given really is relative; an absolute one would show the full path
    // without any conversion.
    ASSERT_NE(relative.front(), '/');
    const CCliResult dumped = RunOnChip({"--json", "--size", "1K", "dump", relative});
    EXPECT_EQ(dumped.exitStatus, 0);
    EXPECT_EQ(dumped.err, full + " is saved successfully!\n");
    EXPECT_NE(dumped.out.find("\"path\":\"" + full + "\""), std::string::npos) << dumped.out;
    EXPECT_TRUE(std::filesystem::exists(full));
}

TEST_F(CliTableTest, DumpOfANewNameInTheWorkingFolderShowsTheFullPath)
{
    const std::string full = Folder().Path("new.txt");
    CCliStreams streams;
    // The run starts in this folder, so a bare file name with no folder part has to be completed
    // from the working folder.
    streams.folder = std::filesystem::path(full).parent_path().string();
    const CCliResult dumped = RunOnChip({"--json", "--size", "1K", "dump", "new.txt"}, streams);
    EXPECT_EQ(dumped.exitStatus, 0) << dumped.err;
    EXPECT_EQ(dumped.err, full + " is saved successfully!\n");
    EXPECT_NE(dumped.out.find("\"path\":\"" + full + "\""), std::string::npos) << dumped.out;
}

TEST_F(CliTableTest, TableCutToTheSizeIsReportedOnBothStreams)
{
    // Every row carries the address 0000, yet the rows are laid one after another: 8 bytes here
    // and 130 times 8 below make 1048, which is 24 more than 1K.
    std::string rows = "0000 00 01 02 03 04 05 06 07\n";
    for (int i = 0; i < 130; ++i)
        rows += "0000 00 00 00 00 00 00 00 00\n";
    const std::string cut = "The table holds 1048 bytes, more than the 1K EEPROM: only its first 1024 bytes were "
                            "compared, the other 24 bytes of the table were left out.\n";
    // Fills the 1016 bytes after the first 8 with zeros, so the compared 1024 bytes match and the
    // status stays 0: cutting the table is reported but is not a failure.
    Chip().SetEeprom(8, std::vector<std::uint8_t>(1016, 0x00));
    const CCliResult plain = RunOnChip({"--size", "1K", "verify", Table(rows)});
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_EQ(plain.err, cut);
    const CCliResult json = RunOnChip({"--json", "--size", "1K", "verify", Table(rows)});
    EXPECT_NE(json.out.find("\"leftOut\":24"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("only its first 1024 bytes were compared"), std::string::npos) << json.out;
}

TEST_F(CliTableTest, DumpIntoAMissingFolderFails)
{
    // The missing folder shows up when the file is opened, so the status is 1, and the system's
    // reason stands on a line of its own.
    const CCliResult result = RunOnChip({"dump", Folder().Path("missing/chip.txt")});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "open file fail\nNo such file or directory\n");
}

} // namespace
