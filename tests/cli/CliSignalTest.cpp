// SIGINT, SIGTERM and SIGHUP in the middle of a command: the command on the
// line is finished, nothing more is sent, the port is given back, no
// temporary file stays, and the run tells what was done.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tests/cli/CCliTest.h"
#include "tests/support/CChipTest.h"

namespace {

namespace fs = std::filesystem;

struct CSignalCase {
    const char* name;
    int signal;
    int exitStatus;
};
void PrintTo(const CSignalCase& c, std::ostream* os) { *os << c.name; }

class CliSignalTest : public CCliTest, public ::testing::WithParamInterface<CSignalCase> {
protected:
    // The signals go once the chip holds the given number of commands, the last of them on the line.
    CCliStreams SignalAtCommand(std::size_t commands, std::vector<int> signals)
    {
        CCliStreams streams;
        streams.signalWhen = [this, commands] { return Chip().CommandCount() >= commands; };
        streams.signals = std::move(signals);
        return streams;
    }

    // 240 bytes: three runs of 80, at 0x0000, 0x0050 and 0x00A0.
    std::string Table()
    {
        std::string rows;
        for (int row = 0; row < 15; ++row) {
            rows += "0000    ";
            for (int i = 0; i < 16; ++i)
                rows += "5A ";
            rows += "\n";
        }
        return Folder().Write("table.txt", rows);
    }
};

TEST_P(CliSignalTest, TableWriteStopsAfterTheRunOnTheLineAndNamesWhatWasWritten)
{
    const std::vector<std::uint8_t> before = Chip().Eeprom(0, 240);
    Chip().AddFault(SlowAnswers(0xFC27, 300));
    const CCliResult result =
        RunOnChip({"--yes", "write-table", Table()}, SignalAtCommand(2, {GetParam().signal}));
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus) << result.err;
    // The second run was on the line: it was finished, the third never sent.
    EXPECT_EQ(Chip().CommandCount(), 2u);
    EXPECT_EQ(Chip().Eeprom(0, 160), std::vector<std::uint8_t>(160, 0x5A));
    EXPECT_EQ(Chip().Eeprom(160, 80), std::vector<std::uint8_t>(before.begin() + 160, before.end()));
    const std::string name = GetParam().name;
    EXPECT_NE(result.err.find("Interrupted by " + name +
                              ": the command on the line was finished and nothing more was sent.\n"
                              "Written so far: 0000-009F (160 bytes).\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("Write Table OK!"), std::string::npos);
    EXPECT_EQ(result.err.find("Write EEPROM Table Fail!"), std::string::npos);

    // The port is free again for the next run.
    Chip().ClearFaults();
    EXPECT_EQ(RunOnChip({"read-eeprom", "0000", "02"}).out, "5A5A\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalTest,
                         ::testing::Values(CSignalCase{"SIGINT", SIGINT, 130}, CSignalCase{"SIGTERM", SIGTERM, 143},
                                           CSignalCase{"SIGHUP", SIGHUP, 129}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliSignalTest, JsonTellsTheInterruptionToo)
{
    Chip().AddFault(SlowAnswers(0xFC27, 300));
    const CCliResult result =
        RunOnChip({"--json", "--yes", "write-table", Table()}, SignalAtCommand(1, {SIGTERM}));
    EXPECT_EQ(result.exitStatus, 143);
    for (const char* field : {"\"ok\":false", "\"exit\":143", "\"interrupted\":\"SIGTERM\"", "\"written\":80",
                              "\"writtenRanges\":[{\"start\":0,\"end\":79}]", "Interrupted by SIGTERM"})
        EXPECT_NE(result.out.find(field), std::string::npos) << field << " in " << result.out;
}

TEST_F(CliSignalTest, InterruptedDumpLeavesNoFileAndNoTemporary)
{
    Chip().AddFault(SlowAnswers(0xFC29, 300));
    const std::string path = Folder().Path("dump.txt");
    const CCliResult result = RunOnChip({"--size", "2K", "dump", path}, SignalAtCommand(3, {SIGINT}));
    EXPECT_EQ(result.exitStatus, 130) << result.err;
    EXPECT_EQ(Chip().CommandCount(), 3u);
    EXPECT_EQ(result.err.find("Dump eeprom fail!"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_empty(fs::path(path).parent_path()));
}

// A second SIGINT does not wait for the answer on the line.
TEST_F(CliSignalTest, SecondInterruptEndsAtOnce)
{
    Chip().AddFault(SlowAnswers(0xFC29, 1800));
    CCliStreams streams = SignalAtCommand(1, {SIGINT, SIGINT});
    const auto start = std::chrono::steady_clock::now();
    const CCliResult result = RunOnChip({"--json", "read-eeprom", "0000", "10"}, streams);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.exitStatus, 130);
    EXPECT_NE(result.err.find("Interrupted again: ended at once"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("\"exit\":130"), std::string::npos) << result.out;
    // Well before the held answer (1.8 s) would have come.
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    // The terminal's exclusive flag was given back: a later user's open is not refused.
    const int fd = ::open(Port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int exclusive = -1;
    EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    ::close(fd);
    EXPECT_EQ(exclusive, 0);
}

// SIGINT while the question waits for a person's answer ends it as No.
TEST_F(CliSignalTest, InterruptDuringTheQuestionAnswersNo)
{
    const std::vector<std::uint8_t> before = Chip().Eeprom(0, 240);
    CCliStreams streams;
    streams.bInputTerminal = true; // kept open, with nothing typed
    const auto start = std::chrono::steady_clock::now();
    streams.signalWhen = [start] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(1); };
    streams.signals = {SIGINT};
    streams.killAfterMs = 20000; // a question that still waits
    const CCliResult result = RunOnChip({"write-table", Table()}, streams);
    EXPECT_EQ(result.exitStatus, 130) << result.err;
    EXPECT_NE(result.err.find("[y/N] "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Interrupted by SIGINT"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Write Table OK!"), std::string::npos) << result.err;
    EXPECT_EQ(Chip().Eeprom(0, 240), before);
}

} // namespace

#ifdef TALVIK_WINDOW_PATH
// The window ends on SIGTERM and SIGHUP with the same statuses, once nothing is in hand.
TEST(WindowSignalTest, EndsOnTerminationAndHangUp)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("TALVIK_WINDOW", TALVIK_WINDOW_PATH, 1);
    for (const auto& [signal, status] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        CCliStreams streams;
        // Started through a shell, in place of the command-line tool.
        streams.wrapper = {"/bin/sh", "-c", "exec \"$TALVIK_WINDOW\" --simulate", "sh"};
        const auto start = std::chrono::steady_clock::now();
        streams.signalWhen = [start] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(1); };
        streams.signals = {signal};
        const CCliResult result = RunCli({}, streams);
        EXPECT_EQ(result.exitStatus, status) << result.err;
        EXPECT_NE(result.err.find("talvik: ended by SIG"), std::string::npos) << result.err;
    }
}
#endif
