/*
 * Tests the simulated chip through a real pseudo-terminal: CRawClient writes commands to the slave
 * and reads the events, while the test looks at the chip's EEPROM, memory and recorded commands
 * from the other side. The fixture tests use a ready chip and client. The others build a CSimChip
 * from Options, call Start(), and only then ask for SlavePath() or open the link. They cover the
 * answers, storage, restore steps, image file, link, hang-up, restart, line speed and pacing.
 */
#include "tests/sim/SimChipFixture.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CaseName.h"

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One row of the answer table: the command goes out without its indicator, and the answer is
// compared with it, as MakeAnswer and ReadAnswer build it.
struct AnswerCase {
    const char* name;
    Bytes command;
    Bytes answer;
};
// GoogleTest finds this overload by argument lookup and prints the case's name instead of a dump
// of its bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// Gives n rising bytes, so a read that is shifted by one address shows up as a mismatch. The cast
// wraps past 0xFF to 0x00.
Bytes Memory(std::size_t n, std::uint8_t from)
{
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(from + i);
    return bytes;
}

class AnswerTest : public SimChipTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, AnswersByteForByte)
{
    // The memory reads in the table depend on these contents. The last two blocks meet at the top
    // of the address space, so four bytes read from 0xFFFE are 11 22 33 44.
    Chip().SetMemory(0x4000, Memory(8, 0xA0));
    Chip().SetMemory(0xFFFE, {0x11, 0x22});
    Chip().SetMemory(0x0000, {0x33, 0x44});
    EXPECT_EQ(Client().Exchange(GetParam().command), GetParam().answer);
}

// The answer's L is one byte and counts 7 bytes besides the data: packets, two of opcode, status,
// two of address and n. So 248 data bytes give L = 255, the largest that fits, and 249 are refused
// with status 0x12. The same status answers a P that doesn't match: a write with n = 4 needs P =
// 7, but the row with two data bytes has 5. A read or write of zero bytes is good, and an unknown
// opcode gets status 0x01.
const AnswerCase ANSWER_CASES[] = {
    {"ReadEepromStart", ReadCommand(OP_READ_EEPROM, 0x0000, 8),
     ReadAnswer(OP_READ_EEPROM, 0x0000, {0xC0, 0xFF, 0xEE, 0x12, 0x34, 0x56, 0x00, 0x00})},
    {"ReadEepromName", ReadCommand(OP_READ_EEPROM, 0x000B, 8),
     ReadAnswer(OP_READ_EEPROM, 0x000B, {'Z', 'O', 'R', 'V', ' ', 'H', 'S', 0x00})},
    {"ReadEepromBeyondPattern", ReadCommand(OP_READ_EEPROM, 0x1234, 0x10),
     ReadAnswer(OP_READ_EEPROM, 0x1234, Bytes(0x10, 0xFF))},
    {"ReadEepromLargest", ReadCommand(OP_READ_EEPROM, 0x0100, 248),
     ReadAnswer(OP_READ_EEPROM, 0x0100, DefaultBytes(0x0100, 248))},
    {"ReadEepromNothing", ReadCommand(OP_READ_EEPROM, 0x0020, 0), ReadAnswer(OP_READ_EEPROM, 0x0020, {})},
    {"ReadEepromTooLargeForOneEvent", ReadCommand(OP_READ_EEPROM, 0x0000, 249), MakeAnswer(OP_READ_EEPROM, 0x12)},
    {"ReadEepromWithWrongLength", MakeCommand(OP_READ_EEPROM, {0x00, 0x00}), MakeAnswer(OP_READ_EEPROM, 0x12)},
    {"ReadMemory", ReadCommand(OP_READ_MEMORY, 0x4000, 8), ReadAnswer(OP_READ_MEMORY, 0x4000, Memory(8, 0xA0))},
    {"ReadMemoryWraps", ReadCommand(OP_READ_MEMORY, 0xFFFE, 4),
     ReadAnswer(OP_READ_MEMORY, 0xFFFE, {0x11, 0x22, 0x33, 0x44})},
    {"WriteEeprom", WriteCommand(OP_WRITE_EEPROM, 0x000B, Bytes(16, 0x41)), MakeAnswer(OP_WRITE_EEPROM, 0x00)},
    {"WriteEepromOfNothing", WriteCommand(OP_WRITE_EEPROM, 0x0100, {}), MakeAnswer(OP_WRITE_EEPROM, 0x00)},
    {"WriteEepromWithWrongLength", MakeCommand(OP_WRITE_EEPROM, {0x00, 0x10, 0x04, 0xAA, 0xBB}),
     MakeAnswer(OP_WRITE_EEPROM, 0x12)},
    {"WriteMemory", WriteCommand(OP_WRITE_MEMORY, 0x2000, {1, 2, 3}), MakeAnswer(OP_WRITE_MEMORY, 0x00)},
    {"WriteMemoryTooShort", MakeCommand(OP_WRITE_MEMORY, {0x20}), MakeAnswer(OP_WRITE_MEMORY, 0x12)},
    {"DefaultsStep1", MakeCommand(OP_DEFAULTS_STEP1, {}), MakeAnswer(OP_DEFAULTS_STEP1, 0x00)},
    {"DefaultsStep2", MakeCommand(OP_DEFAULTS_STEP2, {}), MakeAnswer(OP_DEFAULTS_STEP2, 0x00)},
    {"DefaultsStep3", MakeCommand(OP_DEFAULTS_STEP3, {}), MakeAnswer(OP_DEFAULTS_STEP3, 0x00)},
    {"ClearPrepare", MakeCommand(OP_CLEAR_PREPARE, {0x08}), MakeAnswer(OP_CLEAR_PREPARE, 0x00)},
    {"UnknownVendorOpcode", MakeCommand(0xFC01, {0x01, 0x02}), MakeAnswer(0xFC01, 0x01)},
    {"UnknownStandardOpcode", MakeCommand(0x0C03, {}), MakeAnswer(0x0C03, 0x01)},
};

INSTANTIATE_TEST_SUITE_P(Commands, AnswerTest, ::testing::ValuesIn(ANSWER_CASES),
                         CaseName);

TEST_F(SimChipTest, WritesAreStoredWhereAddressed)
{
    const Bytes name = {'N', 'E', 'W', ' ', 'N', 'A', 'M', 'E'};
    EXPECT_EQ(Client().Exchange(WriteCommand(OP_WRITE_EEPROM, 0x000B, name)), MakeAnswer(OP_WRITE_EEPROM, 0));
    // Eight bytes from 0x000B end at 0x0012, which makes 0x000A and 0x0013 the neighbours to
    // check.
    EXPECT_EQ(Chip().Eeprom(0x000B, name.size()), name);
    EXPECT_EQ(Chip().Eeprom(0x000A, 1), Bytes{0x00}) << "the byte before is untouched";
    EXPECT_EQ(Chip().Eeprom(0x0013, 1), Bytes{0x00}) << "the byte after is untouched";

    // Two bytes from the last address: the first stays at 0xFFFF and the second goes to 0x0000.
    EXPECT_EQ(Client().Exchange(WriteCommand(OP_WRITE_MEMORY, 0xFFFF, {0xAB, 0xCD})), MakeAnswer(OP_WRITE_MEMORY, 0));
    EXPECT_EQ(Chip().Memory(0xFFFF, 1), Bytes{0xAB});
    EXPECT_EQ(Chip().Memory(0x0000, 1), Bytes{0xCD}) << "addresses wrap at 64 KB";
    EXPECT_EQ(Chip().Eeprom(0xFFFF, 1), Bytes{0xFF}) << "memory and EEPROM are apart";

    // Reads the name back over the line too, so the stored bytes and the answered ones are shown
    // to be the same.
    EXPECT_EQ(Client().Exchange(ReadCommand(OP_READ_EEPROM, 0x000B, 8)), ReadAnswer(OP_READ_EEPROM, 0x000B, name));
}

TEST_F(SimChipTest, RefusedWriteStoresNothing)
{
    // n says 2 but one byte follows, so P is 4 instead of 5. The default at 0x0040 is 0x40, so
    // even the one byte that came would show if it were stored.
    Client().Exchange(MakeCommand(OP_WRITE_EEPROM, {0x00, 0x40, 0x02, 0x00}));
    EXPECT_EQ(Chip().Eeprom(0x0040, 2), DefaultBytes(0x0040, 2));
}

TEST_F(SimChipTest, CommandsAreRecordedWithoutIndicator)
{
    const Bytes read = ReadCommand(OP_READ_EEPROM, 0x1234, 0x10);
    const Bytes write = WriteCommand(OP_WRITE_EEPROM, 0x000B, Bytes(16, 0x20));
    Client().Exchange(read);
    Client().Exchange(write);
    // Both commands are kept whole and in the order they were sent, starting at the opcode's low
    // byte.
    EXPECT_EQ(Chip().Commands(), (std::vector<Bytes>{read, write}));
    EXPECT_EQ(Chip().CommandCount(), 2u);
    Chip().ClearCommands();
    EXPECT_EQ(Chip().CommandCount(), 0u);
}

TEST_F(SimChipTest, CommandsSplitAnyhowAreAssembled)
{
    const Bytes read = ReadCommand(OP_READ_EEPROM, 0x0000, 6);
    // Write() sends bytes as they are, so the H4 command indicator 0x01 has to be put in front by
    // hand.
    const Bytes framed = [&] {
        Bytes b{0x01};
        b.insert(b.end(), read.begin(), read.end());
        return b;
    }();
    // Byte by byte, with pauses so each byte arrives on its own.
    for (std::uint8_t byte : framed) {
        ASSERT_TRUE(Client().Write({byte}));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(Client().ReadEvent(), ReadAnswer(OP_READ_EEPROM, 0, DefaultBytes(0, 6)));

    // Line noise before a command, then two commands in one write.
    Bytes burst{0x00, 0xFF};
    // Neither noise byte is the indicator 0x01, so the chip has to pass over both before it finds
    // the first command.
    burst.insert(burst.end(), framed.begin(), framed.end());
    burst.insert(burst.end(), framed.begin(), framed.end());
    ASSERT_TRUE(Client().Write(burst));
    EXPECT_EQ(Client().ReadEvent(), ReadAnswer(OP_READ_EEPROM, 0, DefaultBytes(0, 6)));
    EXPECT_EQ(Client().ReadEvent(), ReadAnswer(OP_READ_EEPROM, 0, DefaultBytes(0, 6)));
    // One command came in pieces and two in the burst; the noise adds nothing to the count.
    EXPECT_EQ(Chip().CommandCount(), 3u);
}

TEST_F(SimChipTest, RestoreStepsRebuildTheirHalfFromDefaultImage)
{
    // Fills twice the restored range with one value, so that both what a step rebuilds and what it
    // leaves alone can be seen. Step 2 covers bytes 0 to 511 and step 3 bytes 512 to 1023.
    Chip().SetEeprom(0, Bytes(2048, 0x55));
    EXPECT_EQ(Client().Exchange(MakeCommand(OP_DEFAULTS_STEP2, {})), MakeAnswer(OP_DEFAULTS_STEP2, 0));
    EXPECT_EQ(Chip().Eeprom(0, 512), DefaultBytes(0, 512));
    EXPECT_EQ(Chip().Eeprom(512, 512), Bytes(512, 0x55));

    EXPECT_EQ(Client().Exchange(MakeCommand(OP_DEFAULTS_STEP3, {})), MakeAnswer(OP_DEFAULTS_STEP3, 0));
    EXPECT_EQ(Chip().Eeprom(0, 1024), DefaultBytes(0, 1024));
    EXPECT_EQ(Chip().Eeprom(1024, 1024), Bytes(1024, 0x55)) << "nothing beyond 1024 bytes is restored";
}

TEST_F(SimChipTest, RestoreStepsTakeTheRestoreDelay)
{
    constexpr int DELAY_MS = 120;
    Chip().SetRestoreDelayMs(DELAY_MS);
    for (std::uint16_t opcode : {OP_DEFAULTS_STEP2, OP_DEFAULTS_STEP3}) {
        // The clock starts before the command is sent and stops at the answer's last byte. Only a
        // lower bound is checked, since a busy machine can make the span longer but not shorter
        // than the delay.
        const auto start = CRawClient::Clock::now();
        EXPECT_EQ(Client().Exchange(MakeCommand(opcode, {})), MakeAnswer(opcode, 0));
        EXPECT_GE(MsSince(start, Client().LastByteTime()), DELAY_MS);
    }
}

TEST(SimChipDefaultImage, HoldsAddressNamePatternAndBlank)
{
    const std::vector<std::uint8_t> image = CSimChip::DefaultImage();
    ASSERT_EQ(image.size(), CSimChip::EEPROM_SIZE);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 6), (Bytes{0xC0, 0xFF, 0xEE, 0x12, 0x34, 0x56}));
    Bytes name(16, 0x00);
    // Copies the seven letters without the terminator; the rest of the 16-byte field is already
    // zero.
    std::copy_n("ZORV HS", 7, name.begin());
    EXPECT_EQ(Bytes(image.begin() + 0x0B, image.begin() + 0x1B), name);
    // After the name each byte is the low address byte XOR the high one: at 0x0123 that is 0x23 ^
    // 0x01 = 0x22. The high byte makes the four 256-byte pages differ from one another.
    for (std::size_t i = 0x1B; i < 0x0400; ++i)
        ASSERT_EQ(image[i], static_cast<std::uint8_t>((i & 0xFF) ^ (i >> 8))) << i;
    for (std::size_t i = 0x0400; i < image.size(); ++i)
        ASSERT_EQ(image[i], 0xFF) << i;
}

class SimChipFiles : public ::testing::Test {
protected:
    // Declared before m_dir, whose initializer calls it; members are built in the order of their
    // declaration.
    CTempFolder m_folder;
    const fs::path m_dir = m_folder.Path("");
};

// Three chips use the same image path one after another, each gone or stopped before the next
// starts, so what a later one holds can only have come through the file.
TEST_F(SimChipFiles, ImageIsKeptAcrossTwoChips)
{
    CSimChip::Options options;
    options.imagePath = (m_dir / "eeprom.bin").string();
    options.restoreDelayMs = 0;
    const Bytes data = {0xDE, 0xAD, 0xBE, 0xEF};
    {
        CSimChip first(options);
        ASSERT_TRUE(first.Start());
        EXPECT_EQ(first.Eeprom(), CSimChip::DefaultImage()) << "a missing image starts from the default";
        CRawClient client(first.SlavePath());
        client.Exchange(WriteCommand(OP_WRITE_EEPROM, 0x2000, data));
        first.Stop();
    }
    // The file holds the whole EEPROM, though only four bytes were written.
    EXPECT_EQ(fs::file_size(options.imagePath), CSimChip::EEPROM_SIZE);
    {
        CSimChip second(options);
        ASSERT_TRUE(second.Start());
        EXPECT_EQ(second.Eeprom(0x2000, 4), data);
        CRawClient client(second.SlavePath());
        EXPECT_EQ(client.Exchange(ReadCommand(OP_READ_EEPROM, 0x2000, 4)), ReadAnswer(OP_READ_EEPROM, 0x2000, data));

        // Spoils the first bytes so that the restore has something to repair. Stop() isn't called
        // on this chip: the restored image must be in the file by the time the chip has been
        // destroyed.
        second.SetEeprom(0, Bytes(16, 0x00));
        client.Exchange(MakeCommand(OP_DEFAULTS_STEP2, {}));
    }
    CSimChip third(options);
    ASSERT_TRUE(third.Start());
    EXPECT_EQ(third.Eeprom(0, 16), DefaultBytes(0, 16)) << "the restore is saved too";
    EXPECT_EQ(third.Eeprom(0x2000, 4), data);
    for (const auto& entry : fs::directory_iterator(m_dir))
        EXPECT_EQ(entry.path().filename(), "eeprom.bin") << "no temporary file is left behind";
}

TEST_F(SimChipFiles, ShortImageFillsOnlyItsOwnLength)
{
    const fs::path image = m_dir / "short.bin";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before Start() reads it.
    std::ofstream(image, std::ios::binary) << "\x01\x02\x03";
    CSimChip::Options options;
    options.imagePath = image.string();
    CSimChip chip(options);
    ASSERT_TRUE(chip.Start());
    // The first three bytes come from the file and the fourth, 0x12, from the default image.
    EXPECT_EQ(chip.Eeprom(0, 4), (Bytes{0x01, 0x02, 0x03, 0x12}));
}

TEST_F(SimChipFiles, LinkFollowsTheSlaveAndGoesAtStop)
{
    const fs::path link = m_dir / "ttySIM";
    // A symbolic link may point at nothing, so this stands in for one left by a chip that is gone.
    fs::create_symlink("/nonexistent/stale", link);
    CSimChip::Options options;
    options.linkPath = link.string();
    CSimChip chip(options);
    std::string error;
    ASSERT_TRUE(chip.Start(&error)) << error;
    EXPECT_EQ(fs::read_symlink(link), chip.SlavePath()) << "a stale link is replaced";

    CRawClient client(link.string());
    ASSERT_TRUE(client.IsOpen());
    EXPECT_EQ(client.Exchange(MakeCommand(OP_DEFAULTS_STEP1, {})), MakeAnswer(OP_DEFAULTS_STEP1, 0));

    chip.Stop();
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link)));
}

TEST_F(SimChipFiles, LinkNeverReplacesAFile)
{
    const fs::path link = m_dir / "taken";
    std::ofstream(link) << "keep me";
    CSimChip::Options options;
    options.linkPath = link.string();
    CSimChip chip(options);
    std::string error;
    // Start() gives way only to an existing link. A regular file under that name makes it fail
    // with an error text, and the file stays.
    EXPECT_FALSE(chip.Start(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_regular_file(link));
}

TEST_F(SimChipFiles, HangUpClosesTheLineAndOffersAFreshOne)
{
    const fs::path link = m_dir / "ttySIM";
    CSimChip::Options options;
    options.linkPath = link.string();
    CSimChip chip(options);
    ASSERT_TRUE(chip.Start());
    const std::string firstPath = chip.SlavePath();
    CRawClient client(link.string());
    ASSERT_EQ(client.Exchange(MakeCommand(OP_DEFAULTS_STEP1, {})), MakeAnswer(OP_DEFAULTS_STEP1, 0));

    chip.HangUp();
    // The client learns of the hang-up on the slave it already has open. By then the chip has a
    // new slave under another path, and the link has been moved to it.
    EXPECT_TRUE(client.WaitHangUp(2000));
    EXPECT_NE(chip.SlavePath(), firstPath);
    EXPECT_EQ(fs::read_symlink(link), chip.SlavePath());

    // Opening the same link name again reaches the new slave, and the EEPROM still answers as
    // before.
    CRawClient again(link.string());
    ASSERT_TRUE(again.IsOpen());
    EXPECT_EQ(again.Exchange(ReadCommand(OP_READ_EEPROM, 0, 2)), ReadAnswer(OP_READ_EEPROM, 0, {0xC0, 0xFF}));
    chip.Stop();
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST(SimChipLifecycle, StopsWhileBusyAndRestarts)
{
    CSimChip::Options options;
    options.restoreDelayMs = 60000;
    CSimChip chip(options);
    ASSERT_TRUE(chip.Start());
    {
        CRawClient client(chip.SlavePath());
        client.SendCommand(MakeCommand(OP_DEFAULTS_STEP2, {}));
        // Waits until the chip has counted the command; otherwise Stop() could come before the
        // command was even read, and no long restore would be interrupted.
        while (chip.CommandCount() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    chip.Stop(); // ends the long restore at once rather than after a minute
    chip.SetRestoreDelayMs(0);
    ASSERT_TRUE(chip.Start());
    // The path is asked for again after the restart, as the earlier one belonged to the line that
    // Stop() ended.
    CRawClient client(chip.SlavePath());
    EXPECT_EQ(client.Exchange(MakeCommand(OP_DEFAULTS_STEP1, {})), MakeAnswer(OP_DEFAULTS_STEP1, 0));
    chip.HangUp();
    chip.Stop();
    chip.HangUp(); // a stopped chip has no line to pull
}

// What a driver set on the line reaches the chip's side, command by command.
TEST(SimChipSpeeds, EachCommandCarriesTheSpeedItCameAt)
{
    CSimChip chip;
    ASSERT_TRUE(chip.Start());
    const Bytes command = ReadCommand(OP_READ_EEPROM, 0x0000, 4);
    // Each client sets its own baud rate when it opens the slave. The chip notes one speed per
    // command, so the list follows the order of the loop.
    for (unsigned baud : {921600u, 3000000u}) {
        CRawClient client(chip.SlavePath(), baud);
        ASSERT_EQ(client.Exchange(command), ReadAnswer(OP_READ_EEPROM, 0, DefaultBytes(0, 4)));
    }
    EXPECT_EQ(chip.CommandSpeeds(), (std::vector<unsigned> {921600, 3000000}));
    chip.ClearCommands();
    EXPECT_TRUE(chip.CommandSpeeds().empty());
}

struct PaceCase {
    unsigned baud;
    std::uint8_t n;
};
// The plus sign promotes the byte to int; without it the stream would print a character.
void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.baud << " baud, " << +c.n << " bytes"; }

class SimChipPacing : public ::testing::TestWithParam<PaceCase> {};

TEST_P(SimChipPacing, AnswerNeverBeatsTheWire)
{
    CSimChip::Options options;
    options.pace = true;
    CSimChip chip(options);
    ASSERT_TRUE(chip.Start());
    CRawClient client(chip.SlavePath(), GetParam().baud);
    const Bytes command = ReadCommand(OP_READ_EEPROM, 0x0000, GetParam().n);
    // Command with indicator, then the answer with indicator: (1 + 6) + (1 + 2 + n + 7).
    const double wireUs = (7.0 + 10.0 + GetParam().n) * 10.0 * 1e6 / GetParam().baud;
    // A byte takes 10 bits on the wire: start, eight data, stop. At 115200 baud with n = 128 that
    // is 17 + 128 = 145 bytes, 1450 bits, about 12587 microseconds. Each of the four rounds is
    // timed by itself, so the pace has to hold for later commands as well as the first.
    for (int i = 0; i < 4; ++i) {
        const auto start = CRawClient::Clock::now();
        ASSERT_EQ(client.Exchange(command), ReadAnswer(OP_READ_EEPROM, 0, DefaultBytes(0, GetParam().n)));
        // The cast cuts off the fraction, so rounding can never lift a too early answer over the
        // limit.
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(client.LastByteTime() - start);
        EXPECT_GE(static_cast<double>(us.count()), wireUs);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, SimChipPacing,
                         ::testing::Values(PaceCase{115200, 128}, PaceCase{115200, 0}, PaceCase{9600, 16},
                                           PaceCase{921600, 128}, PaceCase{1500000, 248}, PaceCase{3000000, 128}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, which gives for example 115200_128.
                             return std::to_string(info.param.baud) + "_" + std::to_string(info.param.n);
                         });

} // namespace
