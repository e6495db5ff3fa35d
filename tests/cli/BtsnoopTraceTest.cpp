/*
 * Writes capture files with CBtsnoopTrace in a temporary folder, then reads them back as plain
 * bytes and checks header, flags, times and packet data. ReadRecords() walks a file without help
 * from the writer, using BigEndian() for the header fields, and hands the tests a list of CRecord.
 * A trace has to be closed or destroyed before its file is read, so the tests that read one back
 * keep the trace in an inner block.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "link/CBtsnoopTrace.h"
#include "tests/support/CTempFolder.h"

namespace {

// Puts the first byte highest: 00 00 03 EA gives 3 * 256 + 234 = 1002. The cast to an unsigned
// byte matters where char is signed, since EA would otherwise widen to a negative number and spoil
// the higher bits. The caller makes sure that size bytes exist at this place.
std::uint64_t BigEndian(const std::string& bytes, std::size_t at, int size)
{
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The system clock counts from 1970, so the offset is added to get the time base used in the file.
std::int64_t NowSinceYearZeroUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() +
           CBtsnoopTrace::EPOCH_OFFSET_US;
}

struct CRecord {
    std::uint32_t flags;
    std::int64_t timestamp;
    std::string data;
};

// Splits a btsnoop file into its records; false when its layout is broken.
bool ReadRecords(const std::string& file, std::vector<CRecord>& records)
{
    std::size_t at = CBtsnoopTrace::FILE_HEADER_SIZE;
    // Goes on only while a whole record header is left, so the fixed offsets below stay inside the
    // file.
    while (at + CBtsnoopTrace::RECORD_HEADER_SIZE <= file.size()) {
        const auto original = BigEndian(file, at, 4);
        const auto included = BigEndian(file, at + 4, 4);
        // The two lengths differ when a packet was cut short. The end is checked as well, because
        // substr() would quietly return fewer bytes than asked for.
        if (original != included || at + CBtsnoopTrace::RECORD_HEADER_SIZE + included > file.size())
            return false;
        // The four bytes at offset 12, between flags and time, are passed over.
        records.push_back({static_cast<std::uint32_t>(BigEndian(file, at + 8, 4)),
                           static_cast<std::int64_t>(BigEndian(file, at + 16, 8)),
                           file.substr(at + CBtsnoopTrace::RECORD_HEADER_SIZE, included)});
        at += CBtsnoopTrace::RECORD_HEADER_SIZE + included;
    }
    // Bytes left over that are too few for a header make the file broken, and so does a file
    // shorter than its own header.
    return at == file.size();
}

TEST(BtsnoopTraceTest, WritesTheHeaderAndFlagsEachDirection)
{
    CTempFolder folder;
    const std::string path = folder.Path("t.btsnoop");
    // Taken before and after the recording, so each timestamp must fall between the two.
    const std::int64_t before = NowSinceYearZeroUs();
    {
        CBtsnoopTrace trace;
        ASSERT_TRUE(trace.Open(path));
        const std::uint8_t command[] = {0x01, 0x29, 0xFC, 0x03, 0x00, 0x00, 0x01};
        const std::uint8_t event[] = {0x04, 0x0E, 0x04, 0x01, 0x29, 0xFC, 0x00};
        const std::uint8_t acl[] = {0x02, 0x00, 0x20};
        trace.Record(false, command, sizeof command);
        trace.Record(true, event, sizeof event);
        trace.Record(true, acl, sizeof acl);
        EXPECT_TRUE(trace.Close());
    }
    const std::int64_t after = NowSinceYearZeroUs();

    const std::string file = ReadWholeFile(path);
    ASSERT_GE(file.size(), CBtsnoopTrace::FILE_HEADER_SIZE);
    // The length is given because the name ends in a zero byte, where a string made from the
    // literal alone would stop.
    EXPECT_EQ(file.substr(0, 8), std::string("btsnoop\0", 8));
    EXPECT_EQ(BigEndian(file, 8, 4), 1u);
    EXPECT_EQ(BigEndian(file, 12, 4), 1002u);

    std::vector<CRecord> records;
    ASSERT_TRUE(ReadRecords(file, records));
    ASSERT_EQ(records.size(), 3u);
    // Bit 0 is set for received packets and bit 1 for commands and events, so a received event has
    // both and received data only the first.
    EXPECT_EQ(records[0].flags, 0x02u); // sent command
    EXPECT_EQ(records[1].flags, 0x03u); // received event
    EXPECT_EQ(records[2].flags, 0x01u); // received data
    EXPECT_EQ(records[0].data, std::string("\x01\x29\xFC\x03\x00\x00\x01", 7));
    for (const auto& record : records) {
        EXPECT_GE(record.timestamp, before);
        EXPECT_LE(record.timestamp, after);
    }
}

TEST(BtsnoopTraceTest, RecordsFromManyThreadsStayWholeAndInTimeOrder)
{
    CTempFolder folder;
    const std::string path = folder.Path("t.btsnoop");
    constexpr int THREADS = 4;
    constexpr int RECORDS = 500;
    {
        CBtsnoopTrace trace;
        ASSERT_TRUE(trace.Open(path));
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t) {
            threads.emplace_back([&trace, t] {
                // The threads write packets of 3, 43, 83 and 123 bytes, each filled with the
                // thread's number, so length and content can be checked against each other.
                std::vector<std::uint8_t> packet(static_cast<std::size_t>(3 + t * 40), static_cast<std::uint8_t>(t));
                packet[0] = 0x04;
                for (int i = 0; i < RECORDS; ++i)
                    trace.Record(true, packet.data(), packet.size());
            });
        }
        // All threads end before the trace goes out of scope, since they use it by reference.
        for (auto& thread : threads)
            thread.join();
    }
    std::vector<CRecord> records;
    ASSERT_TRUE(ReadRecords(ReadWholeFile(path), records));
    ASSERT_EQ(records.size(), static_cast<std::size_t>(THREADS * RECORDS));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string& data = records[i].data;
        // The second byte names the thread. If it is 2, the packet must have 3 + 2 * 40 = 83
        // bytes, and a record mixed from two threads would break this rule or the next.
        const char fill = data.size() > 1 ? data[1] : 0;
        EXPECT_EQ(data.size(), static_cast<std::size_t>(3 + fill * 40));
        // The search starts at 1 because byte 0 holds the packet type, not the fill.
        EXPECT_EQ(data.find_first_not_of(fill, 1), std::string::npos);
        if (i > 0) {
            // Equal times are allowed, as two records can fall within the same microsecond.
            EXPECT_GE(records[i].timestamp, records[i - 1].timestamp);
        }
    }
}

TEST(BtsnoopTraceTest, OpenFailsForAFolderThatIsMissing)
{
    CTempFolder folder;
    CBtsnoopTrace trace;
    // The parent folder does not exist, and Open() must report that instead of creating it.
    EXPECT_FALSE(trace.Open(folder.Path("missing/t.btsnoop")));
    const std::uint8_t event[] = {0x04, 0x0E, 0x00};
    trace.Record(true, event, sizeof event); // nothing to write to, and no harm
}

} // namespace
