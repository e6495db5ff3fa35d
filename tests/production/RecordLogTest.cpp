// The record log: one whole JSON line per unit, also with several stations
// appending to one log at once.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "production/DurableFiles.h"
#include "production/UnitRecord.h"
#include "tests/support/CTempFolder.h"

// Checks what one log line holds, through UnitRecordJson and UtcTimeText, and how such a line
// reaches the file, through AppendDurably and CanAppend. Tests that write a log do so in a
// temporary folder, then read the whole file back and compare its bytes or parse it line by line.
// Two tests fork: a failed expectation in a child would not reach the parent's gtest, so the child
// answers through its exit status alone, and the parent waits for it before reading the log.
TEST(RecordLogTest, ARecordIsOneLineWithEveryField)
{
    CUnitRecord record;
    record.time = "2026-12-24T19:05:42.125Z";
    record.station = "A";
    record.port = "/dev/ttyUSB0";
    record.version = "1.0.0";
    record.table = "line \"3\".txt";
    record.tableSha256 = std::string(64, 'a');
    record.size = "4K";
    record.addressBefore = "C0:FF:EE:12:34:56";
    record.addressAfter = "00:1A:7D:10:00:05";
    record.serial = 6;
    record.name = "TLV\n0006";
    record.step = "verify";
    record.message = "Verify Fail! first addr:0005, file:05, eeprom:06";
    record.retries = 2;
    record.durationMs = 812;
    const std::string line = UnitRecordJson(record);
    // The name was given a real line break, so this holds only if the break is escaped. It also
    // shows that the text carries no line end of its own: whoever appends it must add one.
    EXPECT_EQ(line.find('\n'), std::string::npos);

    const auto json = nlohmann::json::parse(line);
    EXPECT_EQ(json["result"], "failed");
    EXPECT_EQ(json["step"], "verify");
    EXPECT_EQ(json["message"], record.message);
    EXPECT_EQ(json["table"], record.table);
    EXPECT_EQ(json["name"], record.name);
    EXPECT_EQ(json["serial"], 6);
    EXPECT_EQ(json["retries"], 2);
    EXPECT_EQ(json["durationMs"], 812);
    for (const char* key : {"time", "station", "port", "version", "tableSha256", "size", "addressBefore", "addressAfter"})
        EXPECT_TRUE(json.contains(key)) << key;

    // Step and message are still filled from the failed case, so their absence below shows that
    // the result decides, not whether the fields are empty.
    record.ok = true;
    const auto ok = nlohmann::json::parse(UnitRecordJson(record));
    EXPECT_EQ(ok["result"], "ok");
    EXPECT_FALSE(ok.contains("step"));
    EXPECT_FALSE(ok.contains("message"));
}

TEST(RecordLogTest, TimeIsUtcWithMilliseconds)
{
    const std::string time = UtcTimeText();
    // Ten characters of date, T, eight of time, a point, three of milliseconds and Z make 24. The
    // length is asserted first because the checks below index into the text.
    ASSERT_EQ(time.size(), 24u) << time;
    EXPECT_EQ(time[10], 'T');
    EXPECT_EQ(time[19], '.');
    EXPECT_EQ(time.back(), 'Z');
}

TEST(RecordLogTest, StationsAppendingAtOnceNeverCutIntoEachOthersLines)
{
    constexpr int WRITERS = 4;
    constexpr int LINES = 150;
    CTempFolder folder;
    const std::string path = folder.Path("units.jsonl");
    std::vector<pid_t> children;
    for (int w = 0; w < WRITERS; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child must leave through _exit on both paths. Returning would let it carry on with
        // the parent's loop and tests and run the destructors of its copies of the parent's
        // objects.
        if (pid == 0) {
            for (int i = 0; i < LINES; ++i) {
                // Long lines, as a long message or path makes them, cross any small buffer.
                const std::string body(static_cast<std::size_t>(100 + (i * 97) % 9000), static_cast<char>('a' + w));
                // Body lengths go from 100 at i = 0 up to 9024 at i = 92, then fall to 121 at i =
                // 93 as the remainder wraps. The line end belongs to the same append as the
                // record.
                const std::string line = nlohmann::json({{"writer", w}, {"i", i}, {"body", body}}).dump() + "\n";
                std::string error;
                if (!AppendDurably(path, line, error))
                    _exit(1);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::istringstream log(ReadWholeFile(path));
    // The writers' lines may mix in any order, but those of one writer must keep their sequence:
    // next[w] is the number its next line has to carry.
    std::vector<int> next(WRITERS, 0);
    int lines = 0;
    for (std::string line; std::getline(log, line); ++lines) {
        // With exceptions turned off, a spliced line comes back as discarded and is reported by
        // its number.
        const auto json = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << "line " << lines << " is not whole";
        const int w = json["writer"];
        EXPECT_EQ(json["i"], next[w]++) << "writer " << w;
        // A body made only of its writer's letter proves that no other writer's bytes landed
        // inside it.
        EXPECT_EQ(json["body"].get<std::string>().find_first_not_of(static_cast<char>('a' + w)), std::string::npos);
    }
    EXPECT_EQ(lines, WRITERS * LINES);
}

TEST(RecordLogTest, ALogThatCannotBeWrittenIsNamed)
{
    CTempFolder folder;
    std::string error;
    EXPECT_FALSE(CanAppend(folder.Path("no/such/folder/units.jsonl"), error));
    EXPECT_NE(error.find("units.jsonl"), std::string::npos) << error;
    EXPECT_FALSE(CanAppend(folder.Path(""), error));
}

TEST(RecordLogTest, ALineAfterATornOneStillBeginsOnALineOfItsOwn)
{
    CTempFolder folder;
    // The file ends inside a record, without a line end. The first append has to supply the
    // missing one; the second finds a finished line and must not add a blank one.
    const std::string path = folder.Write("units.jsonl", "{\"whole\":1}\n{\"torn\":");
    std::string error;
    ASSERT_TRUE(AppendDurably(path, "{\"next\":2}\n", error)) << error;
    ASSERT_TRUE(AppendDurably(path, "{\"then\":3}\n", error)) << error;
    EXPECT_EQ(ReadWholeFile(path), "{\"whole\":1}\n{\"torn\":\n{\"next\":2}\n{\"then\":3}\n");
}

// A full disk, as a file-size limit gives it: the first bytes of the line go
// in, the rest not. The log is cut back to where it ended.
TEST(RecordLogTest, ALineThatCannotBeWrittenWholeLeavesNothingOfItself)
{
    CTempFolder folder;
    const std::string log = folder.Write("units.jsonl", "{\"result\":\"ok\"}\n");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default this signal kills the process. Ignored, it lets the write fail with an error
        // that AppendDurably can report.
        signal(SIGXFSZ, SIG_IGN);
        // The log already holds 16 bytes, so 24 of the 201 new ones fit. The limit binds the whole
        // process, hence the child.
        const rlimit limit{40, 40};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool written = AppendDurably(log, std::string(200, 'x') + "\n", error);
        _exit(!written && error.find("Cannot write") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadWholeFile(log), "{\"result\":\"ok\"}\n");
}

// Opening a FIFO for writing would wait for a reader for good.
TEST(RecordLogTest, AFifoOrAFolderIsRefusedAtOnce)
{
    CTempFolder folder;
    ASSERT_EQ(mkfifo(folder.Path("fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(folder.Path("folder"));
    for (const char* name : {"fifo", "folder"}) {
        std::string error;
        EXPECT_FALSE(CanAppend(folder.Path(name), error)) << name;
        EXPECT_FALSE(AppendDurably(folder.Path(name), "line\n", error)) << name;
    }
}
