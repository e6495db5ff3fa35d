/*
 * Tests how CUartLink puts HCI events together from the chunks a serial line delivers, and how it
 * frames a command. ReadAnswer and OnLine build the bytes, Split cuts them into chunks, and Feed
 * passes these to AssembleEvent and collects each completed event. The link itself keeps the
 * half-read event between calls, so one event may span several chunks, and StartEvent clears that
 * state. Nothing is sent: the tests call the assembly and framing methods directly.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <numeric>
#include <vector>

#include "link/CSerialPort.h"
#include "link/CUartLink.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CaseName.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The answer to a read of 0x10 bytes: 0E 17 01 29 FC 00 and 19 bytes.
Bytes ReadAnswer()
{
    // The length byte 0x17 is 23: the 4 bytes after it here plus the 19 below. With code and
    // length the event is 25 bytes, 26 on the line.
    Bytes event = {0x0E, 0x17, 0x01, 0x29, 0xFC, 0x00};
    for (int i = 0; i < 19; ++i)
        event.push_back(static_cast<std::uint8_t>(0xA0 + i));
    return event;
}

// Puts the event indicator 0x04 in front. The link drops that byte, so tests compare results with
// the event alone.
Bytes OnLine(const Bytes& event)
{
    Bytes line = {0x04};
    line.insert(line.end(), event.begin(), event.end());
    return line;
}

// What one Feed call saw; chunksUntilFirst stays -1 if no event completed.
struct Assembled {
    std::vector<Bytes> events;
    int chunksUntilFirst = -1; // how many chunks went in before the first event completed
};

// Feeds chunks as the reader does: a chunk's bytes behind a complete event begin the next one.
Assembled Feed(CUartLink& link, const std::vector<Bytes>& chunks)
{
    Assembled result;
    Bytes response(RESPONSE_BUFFER_SIZE, 0xEE);
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const std::uint8_t* p = chunks[c].data();
        int left = static_cast<int>(chunks[c].size());
        // One chunk may end one event and begin another, so it is offered again until used up. The
        // loop ends only if each call takes at least one byte, hence the checks on used.
        while (left > 0) {
            int used = 0;
            int length = -1;
            const bool complete = link.AssembleEvent(p, left, response.data(), &length, &used);
            EXPECT_GE(used, 1);
            EXPECT_LE(used, left);
            p += used;
            left -= used;
            if (!complete)
                continue;
            // Copied out because the next event overwrites the same buffer. The reported length
            // can exceed what was stored (257 against 256), so the copy is capped.
            result.events.emplace_back(response.begin(), response.begin() + std::min(length, RESPONSE_BUFFER_SIZE));
            if (result.chunksUntilFirst < 0)
                result.chunksUntilFirst = static_cast<int>(c) + 1;
        }
    }
    return result;
}

// The sizes must add up to the line's length; the check for that comes after the chunks are cut.
std::vector<Bytes> Split(const Bytes& line, const std::vector<int>& sizes)
{
    std::vector<Bytes> chunks;
    std::size_t at = 0;
    for (int size : sizes) {
        chunks.emplace_back(line.begin() + at, line.begin() + at + size);
        at += size;
    }
    EXPECT_EQ(at, line.size());
    return chunks;
}

// GoogleTest builds a new fixture for each test, so no partial event carries over. m_op stands
// before m_link because the link's constructor takes it.
class UartAssembly : public ::testing::Test {
protected:
    CCapturedOperator m_op;
    CUartLink m_link {"/dev/null", 115200, m_op};
};

struct Chunking {
    const char* name;
    std::vector<int> sizes;
};

// GoogleTest finds this by overload and prints the name instead of the raw bytes of the struct.
void PrintTo(const Chunking& c, std::ostream* os) { *os << c.name; }

class UartAssemblyChunking : public UartAssembly, public ::testing::WithParamInterface<Chunking> {};

TEST_P(UartAssemblyChunking, CompletesOneEventAtItsLastByte)
{
    const Bytes event = ReadAnswer();
    const auto chunks = Split(OnLine(event), GetParam().sizes);
    const Assembled out = Feed(m_link, chunks);
    ASSERT_EQ(out.events.size(), 1u);
    EXPECT_EQ(out.events[0], event);
    // Completing in an earlier chunk would mean the event was reported before its last byte
    // arrived.
    EXPECT_EQ(out.chunksUntilFirst, static_cast<int>(chunks.size()));
}

std::vector<int> ByteByByte(int n)
{
    return std::vector<int>(static_cast<std::size_t>(n), 1);
}

// Each list of sizes sums to 26, the indicator plus the 25 event bytes.
INSTANTIATE_TEST_SUITE_P(Chunkings, UartAssemblyChunking,
                         ::testing::Values(Chunking {"OneChunk", {26}},
                                           Chunking {"IndicatorAlone", {1, 25}},
                                           Chunking {"HeaderSplit", {2, 24}},
                                           Chunking {"HeaderSplitAfterIndicator", {1, 1, 24}},
                                           Chunking {"ParametersSplit", {4, 22}}, // 04 0E 17 01 | 29 FC 00 ...,
                                           Chunking {"ByteByByte", ByteByByte(26)},
                                           Chunking {"LastByteAlone", {25, 1}}),
                         CaseName);

TEST_F(UartAssembly, IndicatorAloneIsDroppedOnceAndTheNextChunkStoredWhole)
{
    // Length 7 makes an event of 9 bytes, so the final 4 lies behind it and completes nothing.
    const Assembled out = Feed(m_link, {{0x04}, {0x0E, 0x07, 0x01, 0x29, 0xFC, 0x00, 1, 2, 3, 4}});
    ASSERT_EQ(out.events.size(), 1u);
    EXPECT_EQ(out.events[0][0], 0x0E);
    EXPECT_EQ(out.events[0].size(), 9u);
}

TEST_F(UartAssembly, ShortEventCompletesAtOnce)
{
    const Assembled out = Feed(m_link, {{0x04, 0x0E, 0x04, 0x01, 0x29, 0xFC, 0x00}});
    ASSERT_EQ(out.events.size(), 1u);
    EXPECT_EQ(out.events[0], (Bytes {0x0E, 0x04, 0x01, 0x29, 0xFC, 0x00}));
}

TEST_F(UartAssembly, BytesBehindAnEventBeginTheNextOne)
{
    const Bytes first = {0x0E, 0x04, 0x01, 0x27, 0xFC, 0x00};
    const Bytes second = ReadAnswer();
    Bytes chunk = OnLine(first);
    const Bytes line2 = OnLine(second);
    // The first chunk holds all 7 bytes of the first line and 10 of the second's 26; the other 16
    // follow in the next chunk.
    chunk.insert(chunk.end(), line2.begin(), line2.begin() + 10);
    const Assembled out = Feed(m_link, {chunk, Bytes(line2.begin() + 10, line2.end())});
    ASSERT_EQ(out.events.size(), 2u);
    EXPECT_EQ(out.events[0], first);
    EXPECT_EQ(out.events[1], second);
}

TEST_F(UartAssembly, StartEventForgetsAPartialEvent)
{
    const Bytes line = OnLine(ReadAnswer());
    EXPECT_TRUE(Feed(m_link, {Bytes(line.begin(), line.begin() + 12)}).events.empty());
    // Without this the link would still wait for the 14 missing bytes and take them from the new
    // line.
    m_link.StartEvent();
    const Assembled out = Feed(m_link, {line});
    ASSERT_EQ(out.events.size(), 1u);
    EXPECT_EQ(out.events[0], ReadAnswer());
}

TEST_F(UartAssembly, OverLongEventStaysInsideTheResponseBuffer)
{
    // L = 255 makes an event of 257 bytes, one more than the buffer holds.
    Bytes line = {0x04, 0x0E, 0xFF};
    for (int i = 0; i < 255; ++i)
        line.push_back(0x55);
    // Eight guard bytes follow the buffer; their 0xEE differs from the 0x55 parameters, so a stray
    // write shows.
    std::vector<std::uint8_t> response(RESPONSE_BUFFER_SIZE + 8, 0xEE);
    int length = 0;
    int used = 0;
    ASSERT_TRUE(m_link.AssembleEvent(line.data(), static_cast<int>(line.size()), response.data(), &length, &used));
    // The full length is reported although the last byte is not kept, and all 258 line bytes are
    // used up, so the next event would start in step.
    EXPECT_EQ(length, 257);
    EXPECT_EQ(used, static_cast<int>(line.size()));
    for (std::size_t i = RESPONSE_BUFFER_SIZE; i < response.size(); ++i)
        EXPECT_EQ(response[i], 0xEE) << "byte " << i << " written past the buffer";
}

TEST(UartFraming, CommandGoesBehindTheIndicator)
{
    CCapturedOperator op;
    CUartLink link("/dev/null", 115200, op);
    const Bytes command = {0x29, 0xFC, 0x03, 0x00, 0x00, 0x10};
    std::uint8_t out[COMMAND_BUFFER_SIZE] = {};
    // The result counts the indicator: 1 + 6 command bytes.
    ASSERT_EQ(link.FrameCommand(out, command.data(), static_cast<int>(command.size())), 7);
    EXPECT_EQ(Bytes(out, out + 7), (Bytes {0x01, 0x29, 0xFC, 0x03, 0x00, 0x00, 0x10}));
}

} // namespace
