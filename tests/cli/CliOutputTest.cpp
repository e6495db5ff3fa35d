// What the tool writes besides the chip: standard output, the trace, and the
// files of one run, which must never be written over one another.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "tests/cli/CCliTest.h"

namespace {

namespace fs = std::filesystem;

// Runs the tool and checks what a run leaves behind: its exit status, its two output streams, and
// the table, trace, image and dump files. The first tests cover files that clash, a trace opened
// too early, and output or traces that cannot be written in full; they use the CCliTest fixture
// and its chip. The later ones keep a simulated chip in an image file through --simulate, each
// with a temporary folder of its own. Failures are brought about from outside the tool, with
// /dev/full, a closed descriptor or a shell wrapper that limits file size.
class CliOutputTest : public CCliTest {};

// One command line that names a file twice or in a forbidden place. Besides the marks named below,
// {DIR} is the folder itself and {PORT} the chip's port. err is filled the same way and compared
// whole.
struct CClashCase {
    const char* name;
    // {IMAGE}, {TRACE} and {TABLE} stand for files of the test's folder.
    std::vector<std::string> arguments;
    const char* err;
};
void PrintTo(const CClashCase& c, std::ostream* os) { *os << c.name; }

// The second row reaches the table through "{DIR}/./", so comparing the paths as plain text would
// miss the clash. The message repeats the path as that argument spelled it.
const CClashCase CLASH_CASES[] = {
    {"TraceOverTheTable", {"--port", "{PORT}", "--trace", "{TABLE}", "verify", "{TABLE}"},
     "The trace and the table are the same file, {TABLE}: nothing was done\n"},
    {"TraceOverTheTableThroughAnotherName", {"--port", "{PORT}", "--trace", "{TABLE}", "write-table", "{DIR}/./table.txt"},
     "The trace and the table are the same file, {DIR}/./table.txt: nothing was done\n"},
    {"TraceOverTheImage", {"--simulate={IMAGE}", "--trace", "{IMAGE}", "read-eeprom", "0", "01"},
     "The trace and the simulated chip's image are the same file, {IMAGE}: nothing was done\n"},
    {"DumpOverTheImage", {"--simulate={IMAGE}", "dump", "{IMAGE}"},
     "The simulated chip's image and the dump are the same file, {IMAGE}: nothing was done\n"},
    {"DumpOverTheTrace", {"--port", "{PORT}", "--trace", "{TRACE}", "dump", "{TRACE}"},
     "The trace and the dump are the same file, {TRACE}: nothing was done\n"},
    {"TraceToStandardOutput", {"--port", "{PORT}", "--trace", "-", "read-eeprom", "0", "01"},
     "--trace -: standard output carries the command's own output; name a file for the trace\n"},
};

class CliClashTest : public CCliTest, public ::testing::WithParamInterface<CClashCase> {
protected:
    // Puts real paths in place of the marks, in a copy, so the shared row stays as it is. The
    // search restarts at the front after each replacement, so a value must never contain its own
    // mark or the loop would not end.
    std::string Fill(std::string text)
    {
        const std::pair<std::string, std::string> names[] = {
            {"{TABLE}", Folder().Path("table.txt")}, {"{IMAGE}", Folder().Path("chip.img")},
            {"{TRACE}", Folder().Path("trace.bin")}, {"{DIR}", fs::path(Folder().Path("x")).parent_path().string()},
            {"{PORT}", Port()}};
        for (const auto& [mark, value] : names) {
            for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
                text.replace(at, mark.size(), value);
        }
        return text;
    }
};

// Refused before anything is opened for writing: every file keeps its bytes, no new one appears.
TEST_P(CliClashTest, IsRefusedAndTouchesNothing)
{
    // Both files are made for every row, even one that names neither, so that a stray write shows
    // up as changed bytes.
    const std::string table = Folder().Write("table.txt", "0000 C0 FF\n");
    const std::string image = Folder().Write("chip.img", std::string(16, '\x5A'));
    std::vector<std::string> arguments;
    for (const std::string& word : GetParam().arguments)
        arguments.push_back(Fill(word));
    const CCliResult result = RunCli(arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, Fill(GetParam().err));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadWholeFile(table), "0000 C0 FF\n");
    EXPECT_EQ(ReadWholeFile(image), std::string(16, '\x5A'));
    EXPECT_FALSE(fs::exists(Folder().Path("trace.bin")));
    // A "-" taken as a file name would create this in the working directory.
    EXPECT_FALSE(fs::exists("-"));
    // The refusal must also come before the chip is sent anything.
    EXPECT_TRUE(CommandsHex().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, CliClashTest, ::testing::ValuesIn(CLASH_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Every command that loads a table opens its trace only once the table has loaded.
class CliTraceAfterTableTest : public CCliTest, public ::testing::WithParamInterface<const char*> {
protected:
    // program takes its table through --table, the other commands as a plain argument. --yes is
    // passed to all of them, so that no question stops a run.
    std::vector<std::string> Words(const std::string& trace, const std::string& table) const
    {
        const std::string command = GetParam();
        if (command == "program")
            return {"--trace", trace, "--yes", "program", "--table", table};
        return {"--trace", trace, "--yes", command, table};
    }
};

TEST_P(CliTraceAfterTableTest, TraceIsCreatedOnlyOnceTheTableHasLoaded)
{
    const std::string trace = Folder().Path("trace.bin");
    // GG is not hex, so the table cannot load. The trace path is named but must not exist
    // afterwards.
    const CCliResult refused = RunOnChip(Words(trace, Folder().Write("bad.txt", "0000 GG\n")));
    EXPECT_EQ(refused.exitStatus, 2) << refused.err;
    EXPECT_FALSE(fs::exists(trace));
    // Wildcards, which any chip matches; the writes write what they name.
    const std::string good = std::string(GetParam()) == "verify" ? "0000 **\n" : "0000 11 22\n";
    // The same trace path again, now with a table that loads: the file must appear, which shows
    // that the missing file above was due to the bad table.
    const CCliResult done = RunOnChip(Words(trace, Folder().Write("good.txt", good)));
    EXPECT_EQ(done.exitStatus, 0) << done.err;
    // A btsnoop file opens with this word, so the trace was not just created but begun.
    EXPECT_EQ(ReadWholeFile(trace).substr(0, 7), "btsnoop");
}

INSTANTIATE_TEST_SUITE_P(Commands, CliTraceAfterTableTest, ::testing::Values("verify", "write-table", "program"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // GoogleTest does not accept a dash in a test name: "write-table"
                             // becomes "writetable".
                             std::erase(name, '-');
                             return name;
                         });

// A command that has something to print, run with its standard output on a device that takes
// nothing.
struct CLostOutputCase {
    const char* name;
    std::vector<std::string> arguments;
};
void PrintTo(const CLostOutputCase& c, std::ostream* os) { *os << c.name; }

class CliLostOutputTest : public CCliTest, public ::testing::WithParamInterface<CLostOutputCase> {};

// A result that could not be written is no success.
TEST_P(CliLostOutputTest, EndsWithStatusOneAndSaysSo)
{
    CCliStreams streams;
    // On Linux each write to /dev/full fails with "no space left on device", while opening it
    // succeeds.
    streams.outputPath = "/dev/full";
    std::vector<std::string> arguments = GetParam().arguments;
    // The table's path is known only once the test has its folder, so the Verify row leaves it out
    // and it is added here.
    if (arguments[0] == "verify")
        arguments.push_back(Folder().Write("table.txt", "0000 **\n"));
    const CCliResult result = RunOnChip(arguments, streams);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("Writing the standard output failed: the result was lost\n"), std::string::npos)
        << result.err;
}

INSTANTIATE_TEST_SUITE_P(Commands, CliLostOutputTest,
                         ::testing::Values(CLostOutputCase{"Read", {"read-eeprom", "0", "04"}},
                                           CLostOutputCase{"JsonOfAWrite", {"--json", "write-eeprom", "0", "01", "AA"}},
                                           CLostOutputCase{"Verify", {"verify"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliOutputTest, CommandWithNothingToPrintIsNotHurtByAFullOutput)
{
    CCliStreams streams;
    streams.outputPath = "/dev/full";
    // The same write with --json must end with 1 in the tests above, because there it has an
    // object to print. Here standard output stays unused, so the full device does not matter.
    EXPECT_EQ(RunOnChip({"write-eeprom", "0", "01", "AA"}, streams).exitStatus, 0);
}

// With descriptor 2 closed at start, the trace must not take its number and receive the messages.
TEST_F(CliOutputTest, ClosedStandardErrorIsNotTakenByTheTrace)
{
    const std::string trace = Folder().Path("trace.bin");
    CCliStreams streams;
    // POSIX gives a newly opened file the lowest free descriptor, so with 2 closed the trace could
    // become standard error.
    streams.bErrorClosed = true;
    const CCliResult result = RunOnChip({"--trace", trace, "write-eeprom", "0", "01", "AA"}, streams);
    EXPECT_EQ(result.exitStatus, 0);
    const std::string traced = ReadWholeFile(trace);
    EXPECT_EQ(traced.substr(0, 7), "btsnoop");
    // The success message is the text that would land in the trace if it had taken descriptor 2.
    EXPECT_EQ(traced.find("Write EEPROM OK!"), std::string::npos);
}

// A file-size limit cuts the trace as a full disk would: the chip's work is
// done and told, and the run fails.
TEST_F(CliOutputTest, TraceCutShortFailsTheRun)
{
    const std::string trace = Folder().Path("trace.bin");
    std::string rows;
    // 32 stars are 16 wildcard bytes, and 128 such rows make 2048, the 2K given by --size.
    // Wildcards match whatever the chip holds, so only the trace can fail this run.
    for (int i = 0; i < 128; ++i)
        rows += "0000 " + std::string(32, '*') + "\n";
    const std::string table = Folder().Write("table.txt", rows);
    CCliStreams streams;
    // Going over the limit normally kills a process with SIGXFSZ. The empty trap ignores that
    // signal, and an ignored signal stays ignored through exec, so the tool sees a failed write
    // instead. After -c and the script, sh takes the next word as $0, which makes exec "$0" "$@"
    // run the command that follows.
    streams.wrapper = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\""};
    const CCliResult result = RunOnChip({"--json", "--trace", trace, "--size", "2K", "verify", table}, streams);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(result.out.find("\"ok\":false"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Writing the trace " + trace + " failed"), std::string::npos) << result.out;
    // The verdict stays Pass although ok is false: the comparison was finished and only the trace
    // was lost.
    EXPECT_NE(result.out.find("\"verdict\":\"Pass\""), std::string::npos) << result.out;
    // The whole 2048 bytes were still read, 128 for each command on average, so the failing trace
    // did not stop the work.
    EXPECT_EQ(CommandsHex().size(), 16u);
}

} // namespace

namespace {

// An image path the simulated chip must refuse. make is a plain function pointer, so the lambdas
// capture nothing and get the folder passed in, which exists only once the test runs.
struct CBadImageCase {
    const char* name;
    std::string (*make)(const CTempFolder& folder);
    const char* why; // after "image PATH"
};
void PrintTo(const CBadImageCase& c, std::ostream* os) { *os << c.name; }

const CBadImageCase BAD_IMAGES[] = {
    {"InAMissingFolder", [](const CTempFolder& f) { return f.Path("missing/chip.img"); }, ": its folder does not exist"},
    {"Device", [](const CTempFolder&) { return std::string("/dev/null"); }, " is not a regular file"},
    {"Fifo",
     [](const CTempFolder& f) {
         // Opening a FIFO can block until its other end is opened, so a tool that opened this one
         // before looking at its type could hang.
         const std::string path = f.Path("fifo.img");
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
     },
     " is not a regular file"},
};

class CliBadImageTest : public ::testing::TestWithParam<CBadImageCase> {};

// Refused at the start, before any write could be reported as kept; the node stays what it was.
TEST_P(CliBadImageTest, IsRefusedAndLeftAlone)
{
    CTempFolder folder;
    const std::string image = GetParam().make(folder);
    const CCliResult result = RunCli({"--simulate=" + image, "write-eeprom", "0", "02", "AABB"});
    EXPECT_EQ(result.exitStatus, 1);
    const std::string why = std::string(GetParam().why);
    // The first character of why picks the wording. ": its folder does not exist" gives "cannot
    // keep image PATH: its folder does not exist", and " is not a regular file" gives "image PATH
    // is not a regular file".
    const std::string expected = why[0] == ':' ? "cannot keep image " + image + why : "image " + image + why;
    EXPECT_EQ(result.err, "The simulated chip could not start: " + expected + "\n");
    EXPECT_EQ(result.err.find("Write EEPROM OK!"), std::string::npos);
    // Saving by putting a new file in place of the path would turn the device into a regular file.
    if (image == "/dev/null") {
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
    }
}

INSTANTIATE_TEST_SUITE_P(Images, CliBadImageTest, ::testing::ValuesIn(BAD_IMAGES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliImageTest, SymlinkIsFollowedAndStaysALink)
{
    CTempFolder folder;
    const std::string link = folder.Path("link.img");
    // The target is relative, so it is looked up from the link's own folder. It does not exist
    // yet: the first run has to create it through the link.
    fs::create_symlink("chip.img", link);
    EXPECT_EQ(RunCli({"--simulate=" + link, "write-eeprom", "0", "02", "AABB"}).exitStatus, 0);
    EXPECT_TRUE(fs::is_symlink(link));
    // The image holds the full 64 KiB even though only two bytes were written.
    EXPECT_EQ(fs::file_size(folder.Path("chip.img")), 65536u);
    // A second process reads the bytes back, so they came from the file and not from the first
    // run's memory.
    EXPECT_EQ(RunCli({"--simulate=" + link, "read-eeprom", "0", "02"}).out, "AABB\n");
    // No temporary file may stay beside the image once it has been saved.
    for (const auto& entry : fs::directory_iterator(fs::path(link).parent_path()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// A file-size limit makes every save fail as a full disk would: the write is no success.
TEST(CliImageTest, WriteWhoseImageCannotBeSavedFails)
{
    CTempFolder folder;
    const std::string image = folder.Path("chip.img");
    CCliStreams streams;
    // Same wrapper as for the cut trace: a 65536-byte image cannot fit in one block, so the save
    // fails with an error and the tool lives on to report it.
    streams.wrapper = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\""};
    const CCliResult result = RunCli({"--simulate=" + image, "write-eeprom", "0", "02", "AABB"}, streams);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("Write EEPROM Fail!"), std::string::npos) << result.err;
    // "File too large" is the system's text for EFBIG, the error a write gets beyond the size
    // limit.
    EXPECT_NE(result.err.find("The simulated chip cannot save image " + image + ": File too large"),
              std::string::npos)
        << result.err;
    // The write must not be announced as done before the save has been tried.
    EXPECT_EQ(result.err.find("Write EEPROM OK!"), std::string::npos);
    // A failed save has to remove its unfinished temporary file too.
    for (const auto& entry : fs::directory_iterator(fs::path(image).parent_path()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

} // namespace
