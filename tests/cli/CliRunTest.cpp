// The run itself: help and version, the link options, the terminal (questions
// and the bar), --simulate with its image, and the trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "tests/cli/CCliTest.h"

namespace {

// Runs the tool with a list of arguments and judges each run by its exit status and what it wrote
// to its two output streams. The plain tests go through RunCli and need at most a simulated chip
// inside the tool. The fixtures built on CCliTest add a chip behind a port, reached through
// RunOnChip, and a folder for files, so they can also check which commands arrived. CCliStreams
// describes the surroundings of a run: terminals, typed input, width and wrapper. The statuses
// seen here are 0 for success, 1 for a run that failed, 2 for a refused request and 4 for a
// question answered No.
TEST(CliRunTest, HelpDocumentsEveryOptionAndCommand)
{
    const CCliResult result = RunCli({"--help"});
    EXPECT_EQ(result.exitStatus, 0);
    // Each entry is searched as one piece of text, so an entry with spaces such as "write-eeprom
    // ADDR LEN DATA [--verify]" also fails when the help breaks the line inside it.
    for (const char* word : {"--port", "--baud", "--usb", "--size", "--yes", "--trace", "--json", "--simulate",
                             "--version", "ports", "read-eeprom ADDR LEN", "write-eeprom ADDR LEN DATA",
                             "read-memory ADDR LEN", "write-memory ADDR LEN DATA", "change-name NAME",
                             "verify TABLE", "write-table TABLE", "dump FILE", "restore-defaults 512|1024",
                             "clear-lower-3k", "Exit status", "write-eeprom ADDR LEN DATA [--verify]",
                             "verify TABLE [--all]", "write-table TABLE [--verify]"})
        EXPECT_NE(result.out.find(word), std::string::npos) << word;
    for (const char* command : {"write-table", "write-eeprom"}) {
        const CCliResult sub = RunCli({command, "--help"});
        EXPECT_NE(sub.out.find("--verify"), std::string::npos) << command;
    }
    EXPECT_NE(RunCli({"verify", "--help"}).out.find("--all"), std::string::npos);
}

// Without a terminal the help is wrapped to 80 columns, for every command and
// the manual page made from it; no word is lost in the wrapping.
TEST(CliRunTest, HelpFitsEightyColumnsWhenNoTerminalShowsIt)
{
    // Only the first entry spells out its type: the type of the whole list is deduced from it, and
    // the bare braces after it are converted to the same type.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string> {"--help"}, {"program", "--help"}, {"write-table", "--help"},
          {"pool", "create", "--help"}, {"info", "--help"}}) {
        const CCliResult result = RunCli(arguments);
        EXPECT_EQ(result.exitStatus, 0);
        std::size_t start = 0;
        while (start < result.out.size()) {
            const std::size_t end = result.out.find('\n', start);
            const std::string line = result.out.substr(start, end - start);
            EXPECT_LE(line.size(), 80u) << arguments[0] << ": " << line;
            // Without a final line feed, find gives npos and substr takes the rest of the text;
            // start then moves to the end so that the loop stops. With one, start lands on the
            // size itself and no empty last line is checked.
            start = end == std::string::npos ? result.out.size() : end + 1;
        }
    }
    const CCliResult help = RunCli({"--help"});
    for (const char* word : {"4000000", "64K", "TALVIK_PORT", "TALVIK_BAUD", "--hci N", "info", "[--no-verify]"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

TEST(CliRunTest, VersionPrintsTheVersionAndTheBuildStamp)
{
    const CCliResult result = RunCli({"--version"});
    EXPECT_EQ(result.exitStatus, 0);
    // The stamp in the forms of a build stamp: "Aug  2 2012, 15:00:21".
    const std::regex expected(std::string("talvik-cli ") + TALVIK_VERSION +
                              R"( \([A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}, [0-2][0-9]:[0-5][0-9]:[0-5][0-9]\)\n)");
    // regex_match must cover the whole output, so a further line or a missing line feed fails too.
    // A day below ten is padded with a space, as in "Aug  2", which is why the first place of the
    // day admits one.
    EXPECT_TRUE(std::regex_match(result.out, expected)) << result.out;
}

TEST(CliRunTest, ChipCommandsNeedALink)
{
    // The arguments themselves are well formed, so status 2 comes from the missing link alone.
    const CCliResult result = RunCli({"read-eeprom", "0", "01"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "One of --port, --usb and --simulate is needed\n");
}

TEST(CliRunTest, PortsNeedsNoLink)
{
    const CCliResult result = RunCli({"ports"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    // Names as the window's list shows them: upper case, one per line; a
    // Bluetooth controller's line begins with what --hci takes.
    std::size_t start = 0;
    while (start < result.out.size()) {
        const std::size_t end = result.out.find('\n', start);
        // The tab is searched from the start of the line to the end of the whole output, so it may
        // be found in a later line. Taking the smaller position keeps the name within its own
        // line; with neither found, substr takes the rest.
        const std::string name = result.out.substr(start, std::min(end, result.out.find('\t', start)) - start);
        // rfind with position 0 can match only at the start, which makes this a "begins with"
        // test. Controller lines are exempt because the option they begin with is itself in lower
        // case.
        if (name.rfind("--hci ", 0) != 0) {
            for (char c : name)
                EXPECT_FALSE(c >= 'a' && c <= 'z') << result.out;
        }
        start = end == std::string::npos ? result.out.size() : end + 1;
    }
    // Only the opening of the array is looked for, so the check also holds on a machine without a
    // Bluetooth controller.
    const CCliResult json = RunCli({"--json", "ports"});
    EXPECT_NE(json.out.find("\"controllers\":["), std::string::npos) << json.out;
}

TEST(CliRunTest, UsbControllerThatIsNotThereIsRefused)
{
    // No machine of the test runs has 200 controllers.
    const CCliResult result = RunCli({"--usb", "--hci", "200", "read-eeprom", "0", "01"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "No Bluetooth controller has the index 200 (talvik-cli ports lists them)\n");
    EXPECT_EQ(RunCli({"--usb", "--hci", "255", "info"}).exitStatus, 2);
}

TEST(CliRunTest, PortNameThatNoPortHasIsRefused)
{
    // A bare name is looked for in the list of ports and then under /dev; the message reports both
    // failures. It ends with status 2, unlike a device that exists or a full path, whose failure
    // to open gives status 1.
    const CCliResult result = RunCli({"--port", "NOSUCHPORT7", "read-eeprom", "0", "01"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "No serial port is named NOSUCHPORT7 (talvik-cli ports lists them), and /dev/NOSUCHPORT7 "
                          "cannot be opened: No such file or directory\n");
}

// A device that no list names is still tried: its open fails with the link's own words.
TEST(CliRunTest, UnlistedDeviceIsTriedAsTheSystemsDevice)
{
    // /dev/null exists but is no serial port, so the name gets past the refusal with status 2 and
    // the run fails at the link instead.
    const CCliResult result = RunCli({"--port", "null", "read-eeprom", "0", "01"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("/dev/null"), std::string::npos) << result.err;
}

TEST(CliRunTest, PortThatCannotBeOpenedFails)
{
    // A full path is not refused for being absent from the list. The open fails as part of the
    // command, so the status is 1 and the command's own failure message appears.
    const CCliResult result = RunCli({"--port", "/dev/talvik-no-such-port", "read-eeprom", "0", "01"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("Read EEPROM fail!"), std::string::npos) << result.err;
}

TEST(CliRunTest, SimulateKeepsItsImageAcrossRuns)
{
    CTempFolder folder;
    // The image path has to be joined with "=": after a bare --simulate the next word is taken as
    // the command, as the runs further down show.
    const std::string image = "--simulate=" + folder.Path("chip.img");
    const CCliResult written = RunCli({image, "write-eeprom", "0100", "02", "BEEF"});
    // An assertion, because the read in the next run says nothing about the image if the write did
    // not succeed.
    ASSERT_EQ(written.exitStatus, 0) << written.err;
    const CCliResult read = RunCli({image, "read-eeprom", "0100", "02"});
    EXPECT_EQ(read.exitStatus, 0) << read.err;
    EXPECT_EQ(read.out, "BEEF\n");

    // Without an image every run starts from the default EEPROM.
    ASSERT_EQ(RunCli({"--simulate", "write-eeprom", "0100", "02", "BEEF"}).exitStatus, 0);
    const CCliResult fresh = RunCli({"--simulate", "read-eeprom", "0100", "02"});
    // The expected bytes come from the default image itself, so a change of the defaults needs no
    // change here.
    const std::vector<std::uint8_t> defaults = CSimChip::DefaultImage();
    EXPECT_EQ(fresh.out, HexOf({defaults[0x100], defaults[0x101]}) + "\n");
}

TEST(CliRunTest, SimulateRunsEveryKindOfCommand)
{
    CTempFolder folder;
    const std::string path = folder.Path("dump.txt");
    // The order matters: this run makes the file that the next one verifies. They match although
    // no image is kept between them, because both simulated chips start from the same default
    // EEPROM.
    EXPECT_EQ(RunCli({"--simulate", "--size", "1K", "dump", path}).exitStatus, 0);
    EXPECT_EQ(RunCli({"--simulate", "verify", path}).exitStatus, 0);
    EXPECT_EQ(RunCli({"--simulate", "--yes", "restore-defaults", "1024"}).exitStatus, 0);
    EXPECT_EQ(RunCli({"--simulate", "read-memory", "5E00", "01"}).exitStatus, 0);
}

// Adds nothing to CCliTest; it gives the tests about terminals and messages a suite name of their
// own.
class CliTerminalTest : public CCliTest {};

TEST_F(CliTerminalTest, QuestionIsAskedOnATerminal)
{
    CCliStreams yes;
    // Without this flag the question is not put to a person: a run with no terminal for its input
    // takes the answer as No.
    yes.bInputTerminal = true;
    yes.input = "y\n";
    const CCliResult confirmed = RunOnChip({"clear-lower-3k"}, yes);
    EXPECT_EQ(confirmed.exitStatus, 0);
    // Standard error is no terminal here, so the answer is written down after the question.
    EXPECT_EQ(confirmed.err, "Clear lower 3K E2PROM! \nAre you sure? [y/N] y\nClear lower 3K EEPROM OK!\n");
    EXPECT_EQ(CommandsHex().size(), 49u);

    // Forgets the commands of the confirmed run, so that the check for an empty list at the end
    // speaks of the declined runs alone.
    Chip().ClearCommands();
    // Anything but a yes counts as No, including a bare Enter and an unknown word. What is written
    // after the question is the answer as understood, so "maybe" also shows as "n".
    for (const char* answer : {"n\n", "\n", "maybe\n"}) {
        CCliStreams no = yes;
        no.input = answer;
        const CCliResult declined = RunOnChip({"restore-defaults", "512"}, no);
        EXPECT_EQ(declined.exitStatus, 4) << answer;
        EXPECT_EQ(declined.err, "All settings you modify will be erased! \nAre you sure? [y/N] n\n") << answer;
    }
    EXPECT_TRUE(CommandsHex().empty());
}

TEST_F(CliTerminalTest, BarIsDrawnOnlyOnATerminal)
{
    const std::string path = Folder().Path("dump.txt");
    CCliStreams terminal;
    // Only standard error is made a terminal: the bar goes there, and its presence depends on that
    // stream and not on the input.
    terminal.bErrorTerminal = true;
    const CCliResult drawn = RunOnChip({"--size", "4K", "dump", path}, terminal);
    EXPECT_EQ(drawn.exitStatus, 0);
    // The bar names the work and ends with all bytes done.
    EXPECT_NE(drawn.err.find("\rdump 4K "), std::string::npos) << drawn.err;
    // 4K is 4096 bytes, so both figures must agree at the end; a bar that stopped one step early
    // would not contain this text.
    EXPECT_NE(drawn.err.find("] 4096/4096 B "), std::string::npos) << drawn.err;
    EXPECT_NE(drawn.err.find("KB/s   0:00 left\n"), std::string::npos) << drawn.err;
    // The message follows the bar on a line of its own.
    EXPECT_NE(drawn.err.find(" left\n" + path + " is saved successfully!\n"), std::string::npos) << drawn.err;

    // The same dump without a terminal is compared in full, so a single stray carriage return or
    // piece of the bar in a log file would fail here.
    const CCliResult piped = RunOnChip({"--size", "4K", "dump", path});
    EXPECT_EQ(piped.err, path + " is saved successfully!\n");
}

class CliEnvironmentTest : public CCliTest {
protected:
    // Runs the tool as "/usr/bin/env NAME=value ... tool arguments", so the variables hold for
    // that one run and the test process keeps its own environment. It calls RunCli and not
    // RunOnChip because each case has to decide for itself where the port comes from.
    CCliResult RunWith(const std::vector<std::string>& environment, const std::vector<std::string>& arguments)
    {
        CCliStreams streams;
        streams.wrapper = {"/usr/bin/env"};
        streams.wrapper.insert(streams.wrapper.end(), environment.begin(), environment.end());
        return RunCli(arguments, streams);
    }
};

// TALVIK_PORT and TALVIK_BAUD stand in for what the command line leaves out, never over it.
TEST_F(CliEnvironmentTest, PortAndSpeedComeFromTheEnvironmentWhenNotGiven)
{
    // This byte tells the chips apart: a run that reached the chip behind Port() prints 5A, while
    // the simulated chip of --simulate answers C0 at address 0. The address "10" in the cases is
    // hexadecimal.
    Chip().SetEeprom(0x0010, {0x5A});
    // Where the command line wins, the variable names a port that cannot be opened or an odd
    // speed; status 0 therefore shows that the losing value was not used. An empty TALVIK_PORT
    // counts as not set and ends like a run without a link.
    const struct {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> arguments;
        int exit;
        const char* out;
    } cases[] = {
        {"PortFromTheEnvironment", {"TALVIK_PORT=" + Port()}, {"read-eeprom", "10", "1"}, 0, "5A\n"},
        {"SpeedFromTheEnvironment", {"TALVIK_PORT=" + Port(), "TALVIK_BAUD=921600"}, {"read-eeprom", "10", "1"}, 0,
         "5A\n"},
        {"PortOnTheCommandLineWins", {"TALVIK_PORT=/dev/talvik-no-such-port"},
         {"--port", Port(), "read-eeprom", "10", "1"}, 0, "5A\n"},
        {"SimulateWinsOverTheEnvironment", {"TALVIK_PORT=/dev/talvik-no-such-port"},
         {"--simulate", "read-eeprom", "0", "1"}, 0, "C0\n"},
        {"SpeedOnTheCommandLineWins", {"TALVIK_PORT=" + Port(), "TALVIK_BAUD=12"},
         {"--baud", "115200", "read-eeprom", "10", "1"}, 0, "5A\n"},
        {"SpeedTheToolDoesNotTake", {"TALVIK_PORT=" + Port(), "TALVIK_BAUD=0x400"}, {"read-eeprom", "10", "1"}, 2, ""},
        {"EmptyPortIsNone", {"TALVIK_PORT="}, {"read-eeprom", "10", "1"}, 2, ""},
    };
    for (const auto& c : cases) {
        const CCliResult result = RunWith(c.environment, c.arguments);
        EXPECT_EQ(result.exitStatus, c.exit) << c.name << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.name;
    }
    // A run of its own for the message, which has to begin with the variable's name so that the
    // user knows where the bad value came from.
    const CCliResult speed = RunWith({"TALVIK_PORT=" + Port(), "TALVIK_BAUD=0x400"}, {"read-eeprom", "10", "1"});
    EXPECT_EQ(speed.err.rfind("TALVIK_BAUD: one of 921600", 0), 0u) << speed.err;
}

// Each drawing fits the terminal's width with its last column free, so none wraps into a broken line.
TEST_F(CliTerminalTest, BarFitsTheTerminalsWidth)
{
    const std::string path = Folder().Path("dump.txt");
    for (int columns : {40, 60, 132}) {
        CCliStreams terminal;
        terminal.bErrorTerminal = true;
        terminal.terminalColumns = columns;
        const CCliResult drawn = RunOnChip({"--size", "4K", "dump", path}, terminal);
        EXPECT_EQ(drawn.exitStatus, 0);
        std::size_t start = drawn.err.find('\r');
        // Without a single drawing the loop below would not run, and the test would pass with
        // nothing checked.
        ASSERT_NE(start, std::string::npos) << drawn.err;
        while (start != std::string::npos) {
            // One drawing reaches from its carriage return to the next one or to the line feed
            // that ends the bar. Both ends are cut off before measuring, so 40 columns allow 39
            // characters.
            const std::size_t end = drawn.err.find_first_of("\r\n", start + 1);
            const std::string line = drawn.err.substr(start + 1, end - start - 1);
            EXPECT_LE(line.size(), static_cast<std::size_t>(columns - 1)) << columns << ": " << line;
            // The name of the work has to survive even at 40 columns; a narrow bar may not make
            // room by dropping it.
            EXPECT_NE(line.find("dump 4K"), std::string::npos) << line;
            start = drawn.err.find('\r', start + 1);
        }
    }
}

TEST_F(CliTerminalTest, TableWriteWithVerifyShowsBothPhasesByName)
{
    // The byte marked ** is not written, yet it lies inside the span that the verification reads
    // back, so that phase counts 8 bytes.
    const std::string table = Folder().Write("table.txt", "0000    C0 FF EE 12 34 56 ** 00\n");
    CCliStreams terminal;
    terminal.bErrorTerminal = true;
    const CCliResult drawn = RunOnChip({"--yes", "write-table", "--verify", table}, terminal);
    EXPECT_EQ(drawn.exitStatus, 0) << drawn.err;
    const std::size_t written = drawn.err.find("\rwrite table ");
    const std::size_t verified = drawn.err.find("\rverify ");
    // Both must be found before their order is compared: npos is the largest value, so a missing
    // verify bar would otherwise pass as coming later.
    ASSERT_NE(written, std::string::npos) << drawn.err;
    ASSERT_NE(verified, std::string::npos) << drawn.err;
    EXPECT_LT(written, verified);
    // Bytes, not table characters: the table sets 7 bytes of 8.
    EXPECT_NE(drawn.err.find("] 8/8 B "), std::string::npos) << drawn.err;
}

TEST_F(CliTerminalTest, QuietPrintsOnlyWhatAFailedRunSaid)
{
    const std::string path = Folder().Path("dump.txt");
    CCliStreams terminal;
    // A terminal is given on purpose, since a bar would be drawn there without --quiet.
    terminal.bErrorTerminal = true;
    const CCliResult done = RunOnChip({"--quiet", "--size", "1K", "dump", path}, terminal);
    EXPECT_EQ(done.exitStatus, 0);
    EXPECT_EQ(done.err, "");
    const CCliResult read = RunOnChip({"--quiet", "read-eeprom", "0000", "03"});
    EXPECT_EQ(read.exitStatus, 0);
    // The data asked for is a result and not a message, so --quiet leaves standard output alone.
    EXPECT_EQ(read.out, "C0FFEE\n");
    EXPECT_EQ(read.err, "");

    // Length 02 with one byte of data is refused with status 2, and the reason is still printed.
    const CCliResult refused = RunOnChip({"--quiet", "write-eeprom", "0000", "02", "AA"});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(refused.err, "Length and Data are not match!\n");
    const CCliResult failed = RunOnChip({"--quiet", "--size", "1K", "dump", Folder().Path("missing/dump.txt")});
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_NE(failed.err, "");
}

TEST_F(CliTerminalTest, TraceIsReadByTshark)
{
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) {
        const char* ci = std::getenv("CI");
        // Where CI is "true" a missing tshark fails the test, so the check cannot drop out
        // unnoticed; elsewhere the test is skipped.
        if (ci && std::string(ci) == "true")
            FAIL() << "tshark is needed to check the trace";
        GTEST_SKIP() << "tshark is not installed";
    }
    const std::string trace = Folder().Path("run.btsnoop");
    const CCliResult result = RunOnChip({"--trace", trace, "read-eeprom", "0010", "04"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;

    const std::string decoded = Folder().Path("decoded.txt");
    // The order of the redirections matters: "2>&1" after the file sends tshark's errors into the
    // same file, which is what the next assertion prints when tshark fails.
    const std::string command = "tshark -r '" + trace + "' -V > '" + decoded + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadWholeFile(decoded);
    const std::string text = ReadWholeFile(decoded);
    // 0xfc29 is the opcode of the EEPROM read. With the event that answers it and both directions
    // present, the trace holds the whole exchange and not just the sending side.
    EXPECT_NE(text.find("0xfc29"), std::string::npos) << text;
    EXPECT_NE(text.find("Command Complete"), std::string::npos) << text;
    EXPECT_NE(text.find("Sent"), std::string::npos) << text;
    EXPECT_NE(text.find("Rcvd"), std::string::npos) << text;
}

TEST_F(CliTerminalTest, TraceThatCannotBeWrittenIsRefused)
{
    // The folder of the trace does not exist. Status 2 and an empty command list show that the run
    // is given up before anything goes to the chip.
    const CCliResult result = RunOnChip({"--trace", Folder().Path("missing/run.btsnoop"), "read-eeprom", "0", "01"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(CommandsHex().empty());
}

} // namespace
