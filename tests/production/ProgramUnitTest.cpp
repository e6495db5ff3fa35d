// One unit programmed through the core against the simulated chip: the steps
// in their order, the refusals that send nothing, a failed verification, and
// faults of the chip with and without retries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>

#include "operator/CInterruptRequest.h"
#include "production/CFilePool.h"
#include "production/ProgramUnit.h"
#include "tests/procedures/CProcedureTest.h"
#include "tests/production/UnitTable.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CaseName.h"

namespace {

constexpr int SIZE_1K = 0;
// What brings the link in step: HCI Read Local Version Information.
const Bytes READ_LOCAL_VERSION = {0x01, 0x10, 0x00};

// The faults that hit one of the unit's commands: the chip's faults play on its
// vendor commands only, never on the synchronisation.
int FaultsOnUnitCommands(const CSimChip& chip, const std::set<int>& indices)
{
    const auto commands = chip.Commands();
    int n = 0;
    for (int at : indices)
        n += at < static_cast<int>(commands.size());
    return n;
}

SimFault FaultAt(SimFault::Kind kind, int commandIndex)
{
    SimFault fault;
    fault.kind = kind;
    fault.commandIndex = commandIndex;
    return fault;
}

class ProgramUnitTest : public CProcedureTest {
protected:
    void SetUp() override
    {
        CProcedureTest::SetUp();
        m_table = PatternImage(1024);
        m_request.tablePath = m_folder.Write("table.txt", TableFileText(m_table));
        m_request.sizeIndex = SIZE_1K;
        m_request.station = "A";
        m_request.version = "1.0.0";
        m_request.logPath = m_folder.Path("units.jsonl");
        m_request.nameTemplate = "TLV-%04u";
        UsePool(PoolFileText(POOL_FIRST, POOL_FIRST + 99));
    }

    void UsePool(const std::string& block)
    {
        m_poolPath = m_folder.Write("line.pool", block);
        m_pool = std::make_unique<CFilePool>(m_poolPath);
        m_request.pool = m_pool.get();
    }

    ProcedureResult Program() { return ProgramUnit(Context(), m_request, m_record); }

    std::uint64_t Handed()
    {
        CPoolStatus status;
        std::string error;
        EXPECT_TRUE(CFilePool(m_poolPath).Status(status, error)) << error;
        return status.handed;
    }

    std::vector<nlohmann::json> LogLines() const
    {
        std::vector<nlohmann::json> lines;
        std::istringstream log(ReadWholeFile(m_request.logPath));
        for (std::string line; std::getline(log, line);)
            lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    // Refused before anything was sent, with one record that says why.
    void ExpectRefused(ProcedureResult result, const char* step)
    {
        EXPECT_EQ(result, ProcedureResult::Refused);
        EXPECT_EQ(m_chip->CommandCount(), 0u);
        const Bytes untouched = CSimChip::DefaultImage();
        EXPECT_EQ(m_chip->Eeprom(0, 1024), Bytes(untouched.begin(), untouched.begin() + 1024));
        const auto lines = LogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["result"], "failed");
        EXPECT_EQ(lines[0]["step"], step);
        EXPECT_FALSE(lines[0]["message"].get<std::string>().empty());
    }

    CTempFolder m_folder;
    Bytes m_table;
    std::string m_poolPath;
    std::unique_ptr<CFilePool> m_pool;
    CProgramRequest m_request;
    CUnitRecord m_record;
};

// Moves the chip's byte at 0x0100 away from the table once writing is over, as
// a cell that does not hold its value would.
class CSpoilingProgress : public CProgress {
public:
    CSpoilingProgress(CSimChip& chip, int writingEnds) : m_chip(chip), m_writingEnds(writingEnds) {}
    void SetRange(int, int) override {}
    void SetPos(int pos) override
    {
        if (pos >= m_writingEnds && !m_bSpoiled) {
            m_chip.SetEeprom(0x0100, {static_cast<std::uint8_t>(~m_chip.Eeprom(0x0100, 1)[0])});
            m_bSpoiled = true;
        }
    }

private:
    CSimChip& m_chip;
    const int m_writingEnds;
    bool m_bSpoiled = false;
};

} // namespace

TEST_F(ProgramUnitTest, WritesTheTableTheAddressAndTheNameThenReadsEverythingBack)
{
    ASSERT_EQ(Program(), ProcedureResult::Done) << LastMessage();
    EXPECT_EQ(m_chip->Eeprom(0, 1024), ProgrammedImage(m_table, POOL_FIRST, "TLV-0001"));
    EXPECT_EQ(Handed(), 1u);

    // The steps in their order, after the link was brought in step: the
    // address as found, 13 runs, the address, the name, 8 reads back.
    EXPECT_THAT(m_chip->StandardCommands(), testing::Each(READ_LOCAL_VERSION));
    EXPECT_EQ(m_chip->StandardCommandPositions().front(), 0u);
    const auto commands = m_chip->Commands();
    ASSERT_EQ(commands.size(), 1u + 13 + 1 + 1 + 8);
    EXPECT_EQ(commands[0], ReadCommand(0x29, 0, 6));
    EXPECT_EQ(commands[1], WriteCommand(0x27, 0, Bytes(m_table.begin(), m_table.begin() + 80)));
    EXPECT_EQ(commands[14], WriteCommand(0x27, 0, {0x00, 0x00, 0x10, 0x7D, 0x1A, 0x00}));
    EXPECT_EQ(commands[15], WriteCommand(0x27, 0x0B, {'T', 'L', 'V', '-', '0', '0', '0', '1', 0, 0, 0, 0, 0, 0, 0, 0}));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(commands[16 + i], ReadCommand(0x29, static_cast<std::uint16_t>(128 * i), 128));

    EXPECT_TRUE(m_record.ok);
    EXPECT_EQ(m_record.addressBefore, "56:34:12:EE:FF:C0");
    EXPECT_EQ(m_record.addressAfter, "00:1A:7D:10:00:00");
    EXPECT_EQ(m_record.serial, 1u);
    EXPECT_EQ(m_record.name, "TLV-0001");
    EXPECT_EQ(m_record.size, "1K");
    EXPECT_EQ(m_record.tableSha256.size(), 64u);
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], nlohmann::json::parse(UnitRecordJson(m_record)));
    EXPECT_EQ(LastMessage(), PlainBox("Unit programmed OK! \nAddress = 00:1A:7D:10:00:00\nName = TLV-0001"));
}

TEST_F(ProgramUnitTest, UnitAfterUnitTakesTheNextAddressAndSerialNumber)
{
    ASSERT_EQ(Program(), ProcedureResult::Done) << LastMessage();
    m_request.nameTemplate = "HS-%a";
    ASSERT_EQ(Program(), ProcedureResult::Done) << LastMessage();
    EXPECT_EQ(m_chip->Eeprom(0, 1024), ProgrammedImage(m_table, POOL_FIRST + 1, "HS-100001"));
    EXPECT_EQ(m_record.addressBefore, "00:1A:7D:10:00:00");
    EXPECT_EQ(m_record.serial, 2u);
    EXPECT_EQ(LogLines().size(), 2u);
}

TEST_F(ProgramUnitTest, WithoutAPoolTheUnitKeepsItsAddressWhereTheTableLeavesIt)
{
    m_request.pool = nullptr;
    m_request.nameTemplate = "HS-%a";
    std::string rows = TableFileText(m_table);
    rows.replace(6, 17, "** ** ** ** ** **");
    m_request.tablePath = m_folder.Write("keep-address.txt", rows);
    ASSERT_EQ(Program(), ProcedureResult::Done) << LastMessage();
    EXPECT_EQ(m_chip->Eeprom(0, 1024), ProgrammedImage(m_table, 0x563412EEFFC0, "HS-EEFFC0"));
    EXPECT_EQ(m_record.addressBefore, "56:34:12:EE:FF:C0");
    EXPECT_EQ(m_record.addressAfter, "56:34:12:EE:FF:C0");
    EXPECT_EQ(m_record.serial, 0u);
}

TEST_F(ProgramUnitTest, WithoutAPoolTheTablesAddressIsTheOneNamed)
{
    m_request.pool = nullptr;
    m_request.nameTemplate = "HS-%a";
    ASSERT_EQ(Program(), ProcedureResult::Done) << LastMessage();
    EXPECT_EQ(m_record.addressAfter, "24:1D:16:0F:08:01");
    EXPECT_EQ(m_record.name, "HS-0F0801");
}

// The digest is of the file's every byte, as read for the table: its byte
// order mark, its CR LF and its comments too, past the reader's first block.
TEST_F(ProgramUnitTest, TheRecordsDigestIsOfTheTableFileByteForByte)
{
    std::string text = "\xEF\xBB\xBF" "0000  01 02 03 04\r\n";
    for (int i = 0; i < 200; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "; comment line %04d, long enough to carry the file past one block\r\n", i);
        text += line;
    }
    ASSERT_EQ(text.size(), 13422u);
    m_request.tablePath = m_folder.Write("commented.txt", text);
    ASSERT_EQ(Program(), ProcedureResult::Done) << LastMessage();
    EXPECT_EQ(m_record.tableSha256, "cf0a028dcfef270eafbfc01cef08a824ce9efc5d65d0e12015fb4390e881edf9");
}

TEST_F(ProgramUnitTest, AnExhaustedPoolRefusesTheUnitBeforeAnythingIsSent)
{
    UsePool(PoolFileText(POOL_FIRST, POOL_FIRST));
    std::string error;
    CPoolGrant grant;
    ASSERT_TRUE(m_pool->Take({}, grant, error)) << error;
    ExpectRefused(Program(), "pool");
    EXPECT_NE(m_record.message.find("exhausted"), std::string::npos) << m_record.message;
}

TEST_F(ProgramUnitTest, ATableThatDoesNotLoadRefusesTheUnit)
{
    m_request.tablePath = m_folder.Write("bad.txt", "0000 00 01 0G\n");
    ExpectRefused(Program(), "table");
    EXPECT_EQ(Handed(), 0u);
}

// Between the check of the template and the taking of the address, another
// station takes the block's last address and the operator lengthens the
// block, as the pool below does: the serial number then has one digit more
// than any the check allowed for.
class CGrowingPool : public CFilePool {
public:
    CGrowingPool(std::string path, std::string longer) : CFilePool(path), m_path(std::move(path)), m_longer(std::move(longer)) {}

    bool Status(CPoolStatus& status, std::string& error) override
    {
        const bool read = CFilePool::Status(status, error);
        CPoolGrant other;
        std::string otherError;
        EXPECT_TRUE(CFilePool(m_path).Take({}, other, otherError)) << otherError;
        std::ofstream(m_path, std::ios::binary | std::ios::trunc) << m_longer;
        return read;
    }

private:
    std::string m_path;
    std::string m_longer;
};

TEST_F(ProgramUnitTest, ANameThatNoLongerFitsOnceItsSerialIsKnownFailsAtNameAndKeepsItsAddressUnused)
{
    UsePool(PoolFileText(POOL_FIRST, POOL_FIRST + 8));
    std::string error;
    CPoolGrant grant;
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(m_pool->Take({}, grant, error)) << error;
    CGrowingPool growing(m_poolPath, PoolFileText(POOL_FIRST, POOL_FIRST + 99));
    m_request.pool = &growing;
    m_request.nameTemplate = "ABCDEFGHIJKLMNO%u";
    EXPECT_EQ(Program(), ProcedureResult::Failed);
    EXPECT_EQ(m_record.step, "name");
    EXPECT_EQ(m_record.serial, 10u);
    EXPECT_TRUE(m_record.addressUnused);
    EXPECT_EQ(m_record.addressAfter, DeviceAddressText(POOL_FIRST + 9));
    EXPECT_NE(m_record.message.find("17 bytes"), std::string::npos) << m_record.message;
    // The unit holds the table as written: neither the address nor the name went to it. The address stays taken.
    EXPECT_EQ(m_chip->Eeprom(0, 1024), m_table);
    EXPECT_EQ(Handed(), 10u);
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["addressUnused"], true);
    EXPECT_EQ(lines[0]["step"], "name");
}

TEST_F(ProgramUnitTest, ANameTemplateTooLongRefusesTheUnit)
{
    // A pool of 1000 gives serial numbers of four digits: 13 + 4 bytes.
    UsePool(PoolFileText(POOL_FIRST, POOL_FIRST + 999));
    m_request.nameTemplate = "LINE-03-UNIT-%u";
    ExpectRefused(Program(), "name");
    EXPECT_NE(m_record.message.find("17 bytes"), std::string::npos) << m_record.message;
    EXPECT_EQ(Handed(), 0u);
}

TEST_F(ProgramUnitTest, ALogThatCannotBeWrittenRefusesTheUnitWithoutARecord)
{
    m_request.logPath = m_folder.Path("no-such-folder/units.jsonl");
    EXPECT_EQ(Program(), ProcedureResult::Refused);
    EXPECT_EQ(m_chip->CommandCount(), 0u);
    EXPECT_TRUE(m_record.time.empty());
    EXPECT_EQ(Handed(), 0u);
}

TEST_F(ProgramUnitTest, AnsweringNoSendsNothing)
{
    m_op.SetDefaultAnswer(false);
    EXPECT_EQ(Program(), ProcedureResult::Declined);
    EXPECT_EQ(m_chip->CommandCount(), 0u);
    EXPECT_EQ(m_record.step, "confirm");
    EXPECT_EQ(Handed(), 0u);
}

TEST_F(ProgramUnitTest, AFailedVerificationKeepsTheAddressInTheRecord)
{
    CSpoilingProgress spoiling(*m_chip, 1024 + 6 + 16);
    const CProcedureContext ctx{m_op, spoiling, Context().link};
    EXPECT_EQ(ProgramUnit(ctx, m_request, m_record), ProcedureResult::Mismatch);
    EXPECT_FALSE(m_record.ok);
    EXPECT_EQ(m_record.step, "verify");
    EXPECT_NE(m_record.message.find("Verify Fail! first addr:0100"), std::string::npos) << m_record.message;
    EXPECT_EQ(m_record.addressAfter, "00:1A:7D:10:00:00");
    // The address stays taken: the next unit gets the next one.
    EXPECT_EQ(Handed(), 1u);
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["result"], "failed");
    EXPECT_EQ(lines[0]["addressAfter"], "00:1A:7D:10:00:00");
}

// A fault of the chip on one of the unit's 24 commands.
struct CUnitFault {
    const char* name;
    SimFault::Kind kind;
    int commandIndex;
    const char* step; // where the unit fails without retries
};
void PrintTo(const CUnitFault& c, std::ostream* os) { *os << c.name; }

class UnitFaultTest : public ProgramUnitTest, public testing::WithParamInterface<CUnitFault> {};

TEST_P(UnitFaultTest, FailsAtItsStepWithoutRetries)
{
    m_chip->AddFault(FaultAt(GetParam().kind, GetParam().commandIndex));
    EXPECT_EQ(Program(), ProcedureResult::Failed);
    EXPECT_EQ(m_record.step, GetParam().step);
    EXPECT_EQ(m_record.retries, 0);
    // Nothing after the failed command.
    EXPECT_EQ(m_chip->CommandCount(), static_cast<std::size_t>(GetParam().commandIndex + 1));
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0]["step"], GetParam().step);
}

TEST_P(UnitFaultTest, IsRiddenOutWithARetry)
{
    m_request.retries = 1;
    m_chip->AddFault(FaultAt(GetParam().kind, GetParam().commandIndex));
    ASSERT_EQ(Program(), ProcedureResult::Done) << LastMessage();
    EXPECT_EQ(m_record.retries, 1);
    EXPECT_EQ(m_chip->Eeprom(0, 1024), ProgrammedImage(m_table, POOL_FIRST, "TLV-0001"));

    // The link is brought in step, then a failed write is written whole again
    // and read back before the unit goes on.
    const auto commands = m_chip->Commands();
    const auto at = static_cast<std::size_t>(GetParam().commandIndex);
    EXPECT_THAT(m_chip->StandardCommands(), testing::Each(READ_LOCAL_VERSION));
    EXPECT_THAT(m_chip->StandardCommandPositions(), testing::IsSupersetOf({std::size_t {0}, at + 1}));
    EXPECT_EQ(commands[at + 1], commands[at]);
    if (commands[at][0] == 0x27) {
        const std::uint16_t address = static_cast<std::uint16_t>(commands[at][3] << 8 | commands[at][4]);
        EXPECT_EQ(commands[at + 2], ReadCommand(0x29, address, commands[at][5]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnitFaultTest,
    testing::Values(CUnitFault{"AddressReadRefused", SimFault::Kind::Status, 0, "read-address"},
                    CUnitFault{"TableRunRefused", SimFault::Kind::Status, 5, "write-table"},
                    CUnitFault{"LastTableRunEchoesAnother", SimFault::Kind::WrongEcho, 13, "write-table"},
                    CUnitFault{"AddressWriteRefused", SimFault::Kind::Status, 14, "write-address"},
                    CUnitFault{"NameWriteUnanswered", SimFault::Kind::NoAnswer, 15, "write-name"},
                    CUnitFault{"ReadBackRefused", SimFault::Kind::Status, 20, "verify"}),
    CaseName);

// Faults at random commands, several per unit: with as many retries as faults
// every unit comes out whole, and the record counts each retry.
TEST_F(ProgramUnitTest, RandomFaultsAreRiddenOutAndCounted)
{
    std::mt19937 random(1612);
    std::uniform_int_distribution<int> index(0, 23);
    // Mostly refusals; an answer for another command costs a time-out.
    std::uniform_int_distribution<int> kind(0, 3);
    for (int unit = 0; unit < 4; ++unit) {
        m_chip->SetEeprom(0, CSimChip::DefaultImage());
        m_chip->ClearCommands();
        m_chip->ClearFaults();
        std::set<int> hit;
        while (hit.size() < 3)
            hit.insert(index(random));
        for (int at : hit)
            m_chip->AddFault(FaultAt(kind(random) > 0 ? SimFault::Kind::Status : SimFault::Kind::WrongEcho, at));
        m_request.retries = 3;
        ASSERT_EQ(Program(), ProcedureResult::Done) << "unit " << unit << ": " << m_record.message;
        // A fault on a synchronisation only makes it wait; it needs no retry.
        EXPECT_EQ(m_record.retries, FaultsOnUnitCommands(*m_chip, hit)) << "unit " << unit;
        EXPECT_GE(m_record.retries, 1) << "unit " << unit;
        EXPECT_EQ(m_chip->Eeprom(0, 1024),
                  ProgrammedImage(m_table, POOL_FIRST + static_cast<std::uint64_t>(unit), m_record.name));
    }
    // Without retries every such unit fails, and says where.
    m_chip->SetEeprom(0, CSimChip::DefaultImage());
    m_chip->ClearCommands();
    m_chip->AddFault(FaultAt(SimFault::Kind::Status, index(random)));
    m_request.retries = 0;
    EXPECT_EQ(Program(), ProcedureResult::Failed);
    EXPECT_FALSE(m_record.step.empty());
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.back()["result"], "failed");
}

// --retries counts for each command: two commands may each use their one
// retry, but one command refused twice fails the unit.
TEST_F(ProgramUnitTest, EachCommandHasItsOwnRetries)
{
    m_request.retries = 1;
    m_chip->AddFault(FaultAt(SimFault::Kind::Status, 0));  // the address read
    m_chip->AddFault(FaultAt(SimFault::Kind::Status, 4));  // a table run, after the retried read
    ASSERT_EQ(Program(), ProcedureResult::Done) << m_record.step << ": " << m_record.message << " " << m_record.retries;
    EXPECT_EQ(m_record.retries, 2);

    m_chip->SetEeprom(0, CSimChip::DefaultImage());
    m_chip->ClearCommands();
    m_chip->AddFault(FaultAt(SimFault::Kind::Status, 0));  // the address read
    m_chip->AddFault(FaultAt(SimFault::Kind::Status, 1));  // the same read again, after the link was brought in step
    EXPECT_EQ(Program(), ProcedureResult::Failed);
    EXPECT_EQ(m_record.step, "read-address");
    EXPECT_EQ(m_record.retries, 1);
}

namespace {

// Asks to stop once the table writing has passed pos bytes, as a SIGINT would.
class CStoppingProgress : public CProgress {
public:
    CStoppingProgress(CInterruptRequest& request, int at) : m_request(request), m_at(at) {}
    void SetRange(int, int) override {}
    void SetPos(int pos) override
    {
        if (pos >= m_at)
            m_request.Request(2);
    }

private:
    CInterruptRequest& m_request;
    const int m_at;
};

} // namespace

TEST_F(ProgramUnitTest, AStopOnRequestEndsBetweenTwoCommandsAndTakesNoAddress)
{
    CInterruptRequest request;
    CStoppingProgress stopping(request, 400);
    CProcedureContext ctx{m_op, stopping, Context().link};
    ctx.interrupt = &request;
    EXPECT_EQ(ProgramUnit(ctx, m_request, m_record), ProcedureResult::Interrupted);
    EXPECT_EQ(m_record.step, "write-table");
    // After the sync, the address read, then runs up to 400 bytes: five of 80.
    EXPECT_EQ(m_chip->StandardCommandPositions().front(), 0u);
    EXPECT_EQ(m_chip->CommandCount(), 1u + 5);
    EXPECT_EQ(Handed(), 0u);
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["step"], "write-table");
    EXPECT_EQ(lines[0]["result"], "failed");
}
