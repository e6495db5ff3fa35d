// The command line as a table of cases: each run through the real executable
// against the simulated chip, checking the exit status, both output streams
// and the commands that reached the chip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/CCliTest.h"
#include "tests/support/CaseName.h"

namespace {

// Recognised by its text, so no case can expect the literal output "(any)".
const char* const ANY_TEXT = "(any)";

// One run of the tool: what it is given and what has to come of it. A case that expects no
// commands also proves that the refusal came before anything was sent.
struct CInterfaceCase {
    const char* name;
    // Follows the "--port PATH" that RunOnChip() puts in front, so the cases never name a port
    // themselves.
    std::vector<std::string> arguments;
    // In this table 0 means done, 2 refused before anything was sent, and 4 a question that was
    // answered No. Status 1, for failures of the chip, has its own table below.
    int exitStatus;
    std::string out;
    std::string err;                   // ANY_TEXT: not compared
    // The bytes are the opcode with its low byte first, the number of parameter bytes, then the
    // parameters. "29FC03001004" is opcode 0xFC29 with 3 bytes: address 0x0010 and length 4. In
    // "27FC050020020ABC" the 5 bytes are address 0x0020, length 2 and the data "abc", padded in
    // front to 0ABC.
    std::vector<std::string> commands; // the first commands, as hex
    // The full number, which may be larger than the list. Clearing the lower 3K lists three
    // commands but expects 49: one command first, then 3072 / 64 = 48 writes of 64 bytes.
    std::size_t commandCount;
};
// GoogleTest finds this by the type's namespace and prints the case's name in place of its raw
// bytes.
void PrintTo(const CInterfaceCase& c, std::ostream* os) { *os << c.name; }

// A count of 0 or less gives an empty string. The cases use it for long runs of padding, erased
// bytes and over-long input.
std::string Repeat(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// The blank before the line feed belongs to the expected text. The cases add the echoed answer,
// "y" with --yes and "n" when there is no terminal to ask.
const std::string RESTORE_QUESTION = "All settings you modify will be erased! \nAre you sure? [y/N] ";
const std::string CLEAR_QUESTION = "Clear lower 3K E2PROM! \nAre you sure? [y/N] ";

// Grouped by outcome: runs that work, refusals, unanswered questions. Some rows hang on
// arithmetic. A name is always sent as 16 bytes, so "ABC" is followed by 13 zeros and the
// parameter count is 3 + 16 = 0x13. LEN is hexadecimal, so "81" asks for 129 bytes or 258 digits,
// more than the 255 characters DATA takes, and therefore cannot match. Writing EEPROM is followed
// by a read of the same address and length unless --no-verify is given.
const CInterfaceCase INTERFACE_CASES[] = {
    {"ReadEeprom", {"read-eeprom", "0010", "04"}, 0, "01020AFF\n", "", {"29FC03001004"}, 1},
    {"ReadEepromLowerCaseAndShortFields", {"read-eeprom", "10", "4"}, 0, "01020AFF\n", "", {"29FC03001004"}, 1},
    {"ReadOfLengthZeroPrintsAnEmptyLine", {"read-eeprom", "0", "00"}, 0, "\n", "", {"29FC03000000"}, 1},
    {"ReadMemory", {"read-memory", "5e00", "02"}, 0, "ABCD\n", "", {"09FC035E0002"}, 1},
    {"ReadAtAChipSpeedWithFlowControl", {"--baud", "3000000", "--rtscts", "read-eeprom", "0010", "04"}, 0,
     "01020AFF\n", "", {"29FC03001004"}, 1},
    {"ReadAtFourMegabaud", {"--baud", "4000000", "read-eeprom", "0010", "04"}, 0, "01020AFF\n", "",
     {"29FC03001004"}, 1},
    // The command line reads a write back by default.
    {"WriteEepromPadsOddData", {"write-eeprom", "0020", "02", "abc"}, 0, "", "Write EEPROM OK!\n",
     {"27FC050020020ABC", "29FC03002002"}, 2},
    {"WriteEepromOfZeroBytes", {"write-eeprom", "0", "00", ""}, 0, "", "Write EEPROM OK!\n",
     {"27FC03000000", "29FC03000000"}, 2},
    {"WriteEepromWithoutReadBack", {"write-eeprom", "--no-verify", "0020", "02", "abc"}, 0, "",
     "Write EEPROM OK!\n", {"27FC050020020ABC"}, 1},
    {"WriteEepromVerifyAndNoVerifyTogether", {"write-eeprom", "--verify", "--no-verify", "0020", "01", "ab"}, 2, "",
     ANY_TEXT, {}, 0},
    {"WriteEepromVerifyReadsBack", {"write-eeprom", "--verify", "0030", "01", "5A"}, 0, "", "Write EEPROM OK!\n",
     {"27FC040030015A", "29FC03003001"}, 2},
    {"WriteMemory", {"write-memory", "5E00", "01", "7f"}, 0, "", "Write Xmemory OK!\n", {"0AFC045E00017F"}, 1},
    {"ChangeNamePadsWithZeros", {"change-name", "ABC"}, 0, "", "Change device name OK!\n",
     {"27FC13000B10414243" + Repeat("00", 13)}, 1},
    {"ChangeNameOfSixteenCharacters", {"change-name", "0123456789abcdef"}, 0, "", "Change device name OK!\n",
     {"27FC13000B10" + HexOf(std::vector<std::uint8_t>({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b',
                                                         'c', 'd', 'e', 'f'}))},
     1},
    {"RestoreDefaults512", {"--yes", "restore-defaults", "512"}, 0, "", RESTORE_QUESTION + "y\n",
     {"2CFC00", "2BFC00"}, 2},
    {"RestoreDefaults1024", {"restore-defaults", "1024", "--yes"}, 0, "", RESTORE_QUESTION + "y\n",
     {"2CFC00", "2BFC00", "3EFC00"}, 3},
    {"ClearLower3k", {"--yes", "clear-lower-3k"}, 0, "", CLEAR_QUESTION + "y\nClear lower 3K EEPROM OK!\n",
     {"2DFC0108", "27FC43040040" + Repeat("FF", 64), "27FC43044040" + Repeat("FF", 64)}, 49},

    // Refused before anything is sent.
    {"AddressOfFiveCharacters", {"read-eeprom", "00000", "01"}, 2, "",
     "ADDR takes at most 4 characters: \"00000\"\n", {}, 0},
    {"AddressWithALetterTheFilterDrops", {"read-eeprom", "5E0G", "01"}, 2, "",
     "ADDR takes hexadecimal digits only: \"5E0G\"\n", {}, 0},
    {"AddressWithAPrefix", {"read-memory", "0x5E", "01"}, 2, "", "ADDR takes hexadecimal digits only: \"0x5E\"\n",
     {}, 0},
    {"LengthOfThreeCharacters", {"read-eeprom", "0", "001"}, 2, "", "LEN takes at most 2 characters: \"001\"\n", {},
     0},
    {"LengthWithABlank", {"read-memory", "0", " 1"}, 2, "", "LEN takes hexadecimal digits only: \" 1\"\n", {}, 0},
    {"DataWithAMinus", {"write-memory", "0", "01", "-1"}, 2, "", "DATA takes hexadecimal digits only: \"-1\"\n", {},
     0},
    {"DataOf256Characters", {"write-eeprom", "0", "80", Repeat("A", 256)}, 2, "",
     "DATA takes at most 255 characters: \"" + Repeat("A", 256) + "\"\n", {}, 0},
    {"DataThatDoesNotMatchTheLength", {"write-eeprom", "0", "01", "abc"}, 2, "", "Length and Data are not match!\n",
     {}, 0},
    {"WriteAboveEightyBytesNeverMatches", {"write-eeprom", "0", "81", Repeat("A", 255)}, 2, "",
     "Length and Data are not match!\n", {}, 0},
    {"EmptyName", {"change-name", ""}, 2, "", "Please input the device name\n", {}, 0},
    {"NameOfSeventeenCharacters", {"change-name", "ABCDEFGHIJKLMNOPQ"}, 2, "",
     "NAME takes at most 16 characters: \"ABCDEFGHIJKLMNOPQ\"\n", {}, 0},
    {"SpeedNotInTheList", {"--baud", "100000", "read-eeprom", "0", "01"}, 2, "", ANY_TEXT, {}, 0},
    {"SizeNotInTheList", {"--size", "3K", "dump", "x.txt"}, 2, "", ANY_TEXT, {}, 0},
    {"SizeGivenAsAListIndex", {"--size", "4", "dump", "x.txt"}, 2, "", ANY_TEXT, {}, 0},
    {"RestoreOfAnotherSize", {"--yes", "restore-defaults", "256"}, 2, "", ANY_TEXT, {}, 0},
    {"UnknownCommand", {"erase-all"}, 2, "",
     "Unknown command erase-all; talvik-cli --help lists the commands\nRun with --help for more information.\n", {},
     0},
    {"MistypedCommandNamesTheNearest", {"reed-eeprom", "0", "1"}, 2, "",
     "Unknown command reed-eeprom; did you mean read-eeprom?\nRun with --help for more information.\n", {}, 0},
    {"MistypedCommandBehindOptions", {"--size", "1K", "--yes", "wirte-table", "t.txt"}, 2, "",
     "Unknown command wirte-table; did you mean write-table?\nRun with --help for more information.\n", {}, 0},
    {"MistypedCommandInAnotherCase", {"DUMP", "x.txt"}, 2, "",
     "Unknown command DUMP; did you mean dump?\nRun with --help for more information.\n", {}, 0},
    {"NoCommand", {"--size", "1K"}, 2, "",
     "A command is needed; talvik-cli --help lists the commands\nRun with --help for more information.\n", {}, 0},
    {"ControllerWithoutUsb", {"--hci", "0", "read-eeprom", "0", "01"}, 2, "", ANY_TEXT, {}, 0},
    // Numbers are decimal digits, compared as written.
    {"SpeedInHex", {"--baud", "0xE1000", "read-eeprom", "0", "01"}, 2, "",
     "--baud: one of 921600 460800 230400 115200 57600 38400 28800 19200 14400 9600 4800 2400 1000000 1500000 2000000 3000000 4000000, written in decimal digits; \"0xE1000\" is none of them\nRun with --help for more information.\n", {}, 0},
    {"SpeedWithAPlus", {"--baud", "+115200", "read-eeprom", "0", "01"}, 2, "",
     "--baud: one of 921600 460800 230400 115200 57600 38400 28800 19200 14400 9600 4800 2400 1000000 1500000 2000000 3000000 4000000, written in decimal digits; \"+115200\" is none of them\nRun with --help for more information.\n", {}, 0},
    {"SpeedWithABlank", {"--baud", " 115200", "read-eeprom", "0", "01"}, 2, "",
     "--baud: one of 921600 460800 230400 115200 57600 38400 28800 19200 14400 9600 4800 2400 1000000 1500000 2000000 3000000 4000000, written in decimal digits; \" 115200\" is none of them\nRun with --help for more information.\n", {}, 0},
    {"SpeedWithALeadingZero", {"--baud", "0115200", "read-eeprom", "0", "01"}, 2, "",
     "--baud: one of 921600 460800 230400 115200 57600 38400 28800 19200 14400 9600 4800 2400 1000000 1500000 2000000 3000000 4000000, written in decimal digits; \"0115200\" is none of them\nRun with --help for more information.\n", {}, 0},
    {"NegativeSpeedSaysWhatItTakes", {"--baud", "-1", "read-eeprom", "0", "01"}, 2, "",
     "--baud: \"-1\" is no value it takes; it takes the serial speed (default 115200, or TALVIK_BAUD when set): the window's twelve "
     "speeds, then the faster ones, refused when the adapter cannot make them: 921600 460800 230400 115200 57600 "
     "38400 28800 19200 14400 9600 4800 2400 1000000 1500000 2000000 3000000 4000000\nRun with --help for more "
     "information.\n", {}, 0},
    {"RestoreVariantInOctal", {"--yes", "restore-defaults", "01000"}, 2, "",
     "512|1024: one of 512 1024, written in decimal digits; \"01000\" is none of them\nRun with --help for more information.\n", {}, 0},
    {"RestoreVariantInHex", {"--yes", "restore-defaults", "0x400"}, 2, "",
     "512|1024: one of 512 1024, written in decimal digits; \"0x400\" is none of them\nRun with --help for more information.\n", {}, 0},
    {"FileThatReadsAsAnOption", {"dump", "-x.txt"}, 2, "",
     "\"-x.txt\" is no option; a FILE or TABLE whose name begins with \"-\" is written as ./-x.txt or after "
     "\"--\"\nRun with --help for more information.\n", {}, 0},
    {"OptionWithNothingAfterTheEquals", {"--size=", "read-eeprom", "0", "01"}, 2, "",
     "--size needs a value after the \"=\"\nRun with --help for more information.\n", {}, 0},
    {"MissingArgument", {"read-eeprom", "0"}, 2, "", ANY_TEXT, {}, 0},
    {"PortAndUsbTogether", {"--usb", "read-eeprom", "0", "01"}, 2, "", ANY_TEXT, {}, 0},
    {"TableThatCannotBeOpened", {"--yes", "write-table", "/nonexistent/table.txt"}, 2, "",
     "Could not open file!\n/nonexistent/table.txt: No such file or directory\n", {}, 0},

    // A question answered No, since no terminal is there to ask.
    {"RestoreWithoutAnAnswer", {"restore-defaults", "512"}, 4, "", RESTORE_QUESTION + "n\n", {}, 0},
    {"ClearWithoutAnAnswer", {"clear-lower-3k"}, 4, "", CLEAR_QUESTION + "n\n", {}, 0},
};

// Prepares the few bytes that the read cases expect; the other cases do not depend on them.
class CliInterfaceTest : public CCliTest, public ::testing::WithParamInterface<CInterfaceCase> {
protected:
    void SetUp() override
    {
        // Chip() is used right after this, so the base class has to set it up first.
        CCliTest::SetUp();
        // The source of "01020AFF" in the read-eeprom cases, which ask for four bytes at 0x0010.
        Chip().SetEeprom(0x0010, {0x01, 0x02, 0x0A, 0xFF});
        // The source of "ABCD" in the read-memory case.
        Chip().SetMemory(0x5E00, {0xAB, 0xCD});
    }
};

// Checks a run from the outside in: exit status, both output streams, then the commands the chip
// really received.
TEST_P(CliInterfaceTest, RunsAsTheWindowWould)
{
    const CInterfaceCase& c = GetParam();
    const CCliResult result = RunOnChip(c.arguments);

    // Adds the tool's own message, since a wrong status alone would not say what went wrong.
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    EXPECT_EQ(result.out, c.out);
    // Compares contents, not pointers, because c.err is a std::string.
    if (c.err != ANY_TEXT) {
        EXPECT_EQ(result.err, c.err);
    } else if (c.exitStatus == 2) {
        // The wording is left open in these cases, but a refusal without a word would still fail.
        EXPECT_FALSE(result.err.empty()) << "a refusal says why";
    }
    const std::vector<std::string> commands = CommandsHex();
    // Not an ASSERT, so when the count is wrong the loop below still shows which commands came.
    EXPECT_EQ(commands.size(), c.commandCount);
    // Bounded by both lists: a missing command is reported by the count above and not read past
    // the end.
    for (std::size_t i = 0; i < c.commands.size() && i < commands.size(); ++i)
        EXPECT_EQ(commands[i], c.commands[i]) << "command " << i;
}

// CaseName supplies the test names, and GoogleTest requires them to be unique within the suite and
// made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Commands, CliInterfaceTest, ::testing::ValuesIn(INTERFACE_CASES),
                         CaseName);

// Failures of the chip end with status 1 and the window's own message.
struct CFailureCase {
    // Printed by PrintTo() below to identify the case.
    const char* name;
    std::vector<std::string> arguments;
    // The command the simulated chip is made to refuse. It need not be the first one the tool
    // sends.
    int opcode;
    // The complete text of standard error, the echoed question included where there is one.
    std::string err;
};
void PrintTo(const CFailureCase& c, std::ostream* os) { *os << c.name; }

// Why, below the window's own line.
const std::string DISALLOWED = "The chip refused the command: status 0x0C (Command Disallowed).\n";

// The opcode decides how far a run gets. Restoring 1024 sends 0xFC2C, 0xFC2B and 0xFC3E, so
// refusing 0xFC2B fails at step 2 of 3, while refusing 0xFC2C stops the 512 variant at step 1 of
// 2. Clearing gets its first command, 0xFC2D, through and fails at the first 0xFC27 write.
// Changing the name is an EEPROM write as well and so shares that opcode.
const CFailureCase FAILURE_CASES[] = {
    {"ReadEeprom", {"read-eeprom", "0", "01"}, 0xFC29, "Read EEPROM fail!\n" + DISALLOWED},
    {"ReadMemory", {"read-memory", "0", "01"}, 0xFC09, "Read Xmemory fail!\n" + DISALLOWED},
    {"WriteEeprom", {"write-eeprom", "0", "01", "00"}, 0xFC27, "Write EEPROM Fail!\n" + DISALLOWED},
    {"WriteMemory", {"write-memory", "0", "01", "00"}, 0xFC0A, "Write Xmemory Fail!\n" + DISALLOWED},
    {"ChangeName", {"change-name", "X"}, 0xFC27, "Change device name fail!\n" + DISALLOWED},
    {"Dump", {"dump", "never-written.txt"}, 0xFC29, "Dump eeprom fail!\n" + DISALLOWED},
    {"ClearStopsAtTheFirstFailedWrite", {"--yes", "clear-lower-3k"}, 0xFC27,
     CLEAR_QUESTION + "y\nClear EEPROM Fail!\n" + DISALLOWED},
    {"RestoreNamesTheFailedStep", {"--yes", "restore-defaults", "1024"}, 0xFC2B,
     RESTORE_QUESTION + "y\nBack default failed at step 2 of 3\n" + DISALLOWED},
    {"RestoreFirstStep", {"--yes", "restore-defaults", "512"}, 0xFC2C,
     RESTORE_QUESTION + "y\nBack default failed at step 1 of 2\n" + DISALLOWED},
};

// Needs no prepared chip contents, because the command under test is refused whatever the memory
// holds.
class CliFailureTest : public CCliTest, public ::testing::WithParamInterface<CFailureCase> {};

// Makes the chip refuse one opcode and then expects status 1, nothing on standard output and the
// full message on standard error.
TEST_P(CliFailureTest, ChipFailureEndsWithStatusOne)
{
    const CFailureCase& c = GetParam();
    SimFault fault;
    fault.kind = SimFault::Kind::Status;
    fault.opcode = c.opcode;
    fault.times = -1;
    // The same status that DISALLOWED spells out in the expected message; the two have to change
    // together.
    fault.value = 0x0C;
    // Has to be in place before the tool starts, as the refused command may be the first one it
    // sends.
    Chip().AddFault(fault);

    const CCliResult run = RunOnChip(c.arguments);
    // Tells a refusal by the chip from bad arguments (2) and from a declined question (4).
    EXPECT_EQ(run.exitStatus, 1);
    // Holds for the read cases too: a failed read must not print a partial or empty line that a
    // script could take for data.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
}

// The prefix "Commands" may be used again because it is joined with the suite's name, which
// differs from the one above.
INSTANTIATE_TEST_SUITE_P(Commands, CliFailureTest, ::testing::ValuesIn(FAILURE_CASES),
                         CaseName);

} // namespace
