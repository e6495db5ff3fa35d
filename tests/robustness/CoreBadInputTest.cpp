// Bad input to the core: tables that cannot be one, ports that are none, a
// port that goes away in the middle of a dump, dumps that cannot be written.
// Each gets a clear message and changes nothing.
#include <gmock/gmock.h>

#include <filesystem>
#include <iterator>
#include <ostream>
#include <thread>

#include "procedures/DumpEeprom.h"
#include "procedures/FieldProcedures.h"
#include "tablefile/TableFile.h"
#include "tests/support/ProcessCounts.h"
#include "tests/procedures/CProcedureTest.h"
#include "tests/robustness/BadInputs.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CaseName.h"

using ::testing::ElementsAre;

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t EARLIER_COUNT = 4;
const char* const EARLIER_TABLE = "1234";

// The bad tables are built once for the whole suite and shared by its cases, which only read them.
// The folder must be made before the tables and is kept until the last case is done, because the
// rows point into it.
class CoreBadTable : public ::testing::TestWithParam<std::size_t> {
protected:
    static void SetUpTestSuite() { s_folder = std::make_unique<CTempFolder>(); s_tables = MakeBadTables(*s_folder); }
    static void TearDownTestSuite() { s_folder.reset(); }
    static std::unique_ptr<CTempFolder> s_folder;
    static std::vector<CBadTable> s_tables;
};
std::unique_ptr<CTempFolder> CoreBadTable::s_folder;
std::vector<CBadTable> CoreBadTable::s_tables;

// The table loaded earlier stays, count and characters.
TEST_P(CoreBadTable, IsRefusedWithAWarningAndTheEarlierTableStays)
{
    const CBadTable& table = s_tables[GetParam()];
    if (table.skipReason)
        GTEST_SKIP() << table.skipReason;
    // The stars mark every place the earlier table does not use, so a single character written by
    // a refused load shows up in the count below.
    std::vector<char> store(TABLE_TEXT_CAPACITY, '*');
    std::copy(EARLIER_TABLE, EARLIER_TABLE + EARLIER_COUNT, store.begin());
    std::int32_t count = EARLIER_COUNT;
    CCapturedOperator op;
    EXPECT_FALSE(ReadTableFile(table.path, store.data(), &count, op));
    // Stops the test when no message came, since back() on an empty list would be undefined.
    ASSERT_FALSE(op.Messages().empty());
    // Only the last message is compared. Earlier ones may come before it, but the loop below
    // demands that they are warnings too.
    EXPECT_EQ(op.Texts().back(), table.lastMessage);
    for (const auto& message : op.Messages())
        EXPECT_EQ(message.kind, MessageKind::Warning);
    EXPECT_EQ(count, EARLIER_COUNT);
    EXPECT_EQ(std::string(store.data(), EARLIER_COUNT), EARLIER_TABLE);
    // The earlier table holds no star, so the number left must be the capacity less its four
    // characters. This catches a load that wrote part of the table before giving up.
    EXPECT_EQ(std::count(store.begin(), store.end(), '*'), TABLE_TEXT_CAPACITY - EARLIER_COUNT);
}

INSTANTIATE_TEST_SUITE_P(Files, CoreBadTable, ::testing::Range<std::size_t>(0, std::size(BAD_TABLE_NAMES)),
                         [](const auto& info) { return std::string(BAD_TABLE_NAMES[info.param]); });

// The base class supplies the operator and the progress; the port comes from the bad row instead
// of the simulated chip.
class CoreBadPort : public CProcedureTest, public ::testing::WithParamInterface<std::size_t> {};

// A clear failure at the open, before any wait: nothing is left running or open.
TEST_P(CoreBadPort, FailsAtTheOpenAndLeavesNothingBehind)
{
    CTempFolder folder;
    const CBadPort port = MakeBadPorts(folder)[GetParam()];
    const int threads = SteadyValue(ThreadCount);
    const int descriptors = SteadyValue(DescriptorCount);
    CProcedureContext ctx{m_op, m_progress, CLinkSettings{LINK_UART, port.path, 115200}};
    std::string data = "kept";
    EXPECT_EQ(ReadRange(ctx, RangeTarget::Eeprom, "0000", "10", data), ProcedureResult::Failed);
    const std::string dump = folder.Path("dump.txt");
    EXPECT_EQ(DumpEepromToFile(ctx, dump, 0), ProcedureResult::Failed);
    // The link's box says what stood in the way; the procedure's own line repeats it below.
    const std::string openedNot = port.openFailure.substr(0, port.openFailure.find('\n'));
    EXPECT_THAT(Headlines(), ElementsAre(WarningBox(openedNot), PlainBox("Read EEPROM fail!"), WarningBox(openedNot),
                                         PlainBox("Dump eeprom fail!")));
    EXPECT_NE(m_op.Messages()[1].text.find("The port could not be opened: " + port.path), std::string::npos)
        << m_op.Messages()[1].text;
    EXPECT_EQ(data, "kept");
    EXPECT_FALSE(fs::exists(dump));
    EXPECT_EQ(SettledCount(ThreadCount, threads), threads);
    EXPECT_EQ(SettledCount(DescriptorCount, descriptors), descriptors);
}

INSTANTIATE_TEST_SUITE_P(Paths, CoreBadPort, ::testing::Range<std::size_t>(0, std::size(BAD_PORT_NAMES)),
                         [](const auto& info) { return std::string(BAD_PORT_NAMES[info.param]); });

// The cable is pulled while a 64K dump reads: the chip's line closes under the link.
class CorePortGone : public CProcedureTest {
protected:
    // Gives the chip's line the same path that LinkContext opens. The override uses m_folder, so
    // it can be called only once this fixture is constructed; a call from the base constructor
    // would not reach it.
    CSimChip::Options ChipOptions() const override
    {
        CSimChip::Options options = CProcedureTest::ChipOptions();
        options.linkPath = m_folder.Path("port");
        return options;
    }

    // Each call makes a new context on the same path, so the procedure after the hang-up has to
    // open the line afresh.
    CProcedureContext LinkContext() { return {m_op, m_progress, CLinkSettings{LINK_UART, m_folder.Path("port"), 115200}}; }

    CTempFolder m_folder;
};

TEST_F(CorePortGone, DumpFailsAtTheHangUpAndTheNextProcedureWorks)
{
    // The cable is pulled while the 101st of the dump's 512 commands is on the
    // line, so that command can never be answered.
    SimFault pulled;
    pulled.kind = SimFault::Kind::HangUp;
    pulled.commandIndex = 100;
    m_chip->AddFault(pulled);
    const std::string dump = m_folder.Path("dump.txt");
    const ProcedureResult result = DumpEepromToFile(LinkContext(), dump, 6);

    EXPECT_EQ(result, ProcedureResult::Failed);
    EXPECT_THAT(Messages(), ElementsAre(WarningBox("Error in Communications!"),
                                        PlainBox("Dump eeprom fail!\nThe link to the chip was lost: the port went "
                                                 "away (a hang-up, or the adapter was unplugged).")));
    EXPECT_FALSE(fs::exists(dump)) << "nothing is written after a failed read";
    EXPECT_LT(m_progress.Pos(), 65536);

    m_op.Clear();
    m_chip->SetEeprom(0x0040, {0xCA, 0xFE});
    std::string data;
    EXPECT_EQ(ReadRange(LinkContext(), RangeTarget::Eeprom, "0040", "02", data), ProcedureResult::Done);
    EXPECT_EQ(data, "CAFE");
    EXPECT_TRUE(m_op.Texts().empty());
}

// The path is a function because the rows are set up before any test runs; each test calls it with
// its own folder, and it may first prepare that folder. Lambdas without captures convert to this
// plain pointer.
struct CBadDump {
    const char* name;
    std::string (*path)(const CTempFolder& folder);
    const char* message;
    bool needsPermissions;
};

const CBadDump BAD_DUMPS[] = {
    {"MissingFolder", [](const CTempFolder& f) { return f.Path("missing/dump.txt"); }, "open file fail\nNo such file or directory", false},
    {"ReadOnlyFolder",
     [](const CTempFolder& f) {
         fs::create_directory(f.Path("read-only"));
         fs::permissions(f.Path("read-only"), fs::perms::owner_read | fs::perms::owner_exec);
         return f.Path("read-only/dump.txt");
     },
     "open file fail\nPermission denied", true},
    {"FullDisk", [](const CTempFolder&) { return std::string("/dev/full"); },
     "Writing /dev/full failed (No space left on device)!\nThe dump was not saved; /dev/full is now incomplete.", false},
};

// GoogleTest finds this by the type's namespace and prints the case name instead of the raw bytes
// of the struct, so it must stay beside CBadDump.
void PrintTo(const CBadDump& dump, std::ostream* out) { *out << dump.name; }

class CoreBadDump : public CProcedureTest, public ::testing::WithParamInterface<CBadDump> {};

// The chip is read, then the file fails: one clear warning, no file, no success.
TEST_P(CoreBadDump, ReportsTheFileAndLeavesNoFile)
{
    if (GetParam().needsPermissions && PermissionsDoNotBind())
        GTEST_SKIP() << "root writes into a folder whatever its permission bits say";
    CTempFolder folder;
    const std::string path = GetParam().path(folder);
    EXPECT_EQ(DumpEepromToFile(Context(), path, 0), ProcedureResult::Failed);
    // There is just one message here. The box "Dump eeprom fail!" belongs to a failed read, and
    // this read succeeded.
    EXPECT_THAT(Messages(), ElementsAre(WarningBox(GetParam().message)));
    // /dev/full is a device that exists before and after the test, so looking for a leftover file
    // makes sense only for the other paths.
    if (path != "/dev/full") {
        EXPECT_FALSE(fs::exists(path));
        const fs::path parent = fs::path(path).parent_path();
        // For the missing folder the parent must either still be missing or hold nothing; for the
        // read-only one it must be empty.
        EXPECT_TRUE(!fs::exists(parent) || fs::is_empty(parent)) << "no temporary file is left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CoreBadDump, ::testing::ValuesIn(BAD_DUMPS),
                         CaseName);

} // namespace
