// talvik-cli program and pool as a production line runs them: one process per
// unit, several stations at once on their own chips sharing one pool, stations
// killed at any moment, and the refusals that send nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <unistd.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "tests/cli/CCliTest.h"
#include "tests/production/UnitTable.h"

namespace {

constexpr int TABLE_BYTES = 2048;
constexpr const char* NAME_TEMPLATE = "TLV-%05u";

Bytes LineTable()
{
    Bytes table(TABLE_BYTES);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return table;
}

std::string SerialName(std::uint64_t serial)
{
    char name[17];
    std::snprintf(name, sizeof name, "TLV-%05u", static_cast<unsigned>(serial));
    return name;
}

std::uint64_t AddressOf(const Bytes& eeprom)
{
    std::uint64_t address = 0;
    for (int i = 5; i >= 0; --i)
        address = address << 8 | eeprom[static_cast<std::size_t>(i)];
    return address;
}

std::vector<nlohmann::json> LogLines(const std::string& path)
{
    std::vector<nlohmann::json> lines;
    std::istringstream log(ReadWholeFile(path));
    for (std::string line; std::getline(log, line);) {
        auto json = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << "not a whole line: " << line;
        lines.push_back(std::move(json));
    }
    return lines;
}

std::string AddressText(std::uint64_t address)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", unsigned(address >> 40 & 0xFF),
                  unsigned(address >> 32 & 0xFF), unsigned(address >> 24 & 0xFF), unsigned(address >> 16 & 0xFF),
                  unsigned(address >> 8 & 0xFF), unsigned(address & 0xFF));
    return text;
}

// One station: its own chip, on which each unit in turn is put fresh.
struct CStation {
    std::string name;
    std::unique_ptr<CSimChip> chip;
    std::vector<Bytes> units;        // each finished unit's EEPROM
    std::set<std::uint64_t> killed;  // addresses found on a unit after its run was killed
    int failures = 0;
};

class ProductionLineTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_table = LineTable();
        m_tablePath = m_folder.Write("line.txt", TableFileText(m_table));
        m_poolPath = m_folder.Write("line.pool", PoolFileText(POOL_FIRST, POOL_FIRST + 0xFFFF));
        m_logPath = m_folder.Path("units.jsonl");
    }

    void StartStations(int count)
    {
        for (int s = 0; s < count; ++s) {
            auto station = std::make_unique<CStation>();
            station->name = std::string(1, static_cast<char>('A' + s));
            station->chip = std::make_unique<CSimChip>();
            std::string error;
            ASSERT_TRUE(station->chip->Start(&error)) << error;
            m_stations.push_back(std::move(station));
        }
    }

    void TearDown() override
    {
        for (auto& station : m_stations)
            station->chip->Stop();
    }

    std::vector<std::string> ProgramArguments(const CStation& station) const
    {
        return {"--port",    station.chip->SlavePath(), "--size", "2K", "program", "--table", m_tablePath,
                "--address-pool", m_poolPath,         "--name", NAME_TEMPLATE,  "--log",   m_logPath,
                "--station", station.name,              "--yes"};
    }

    // Programs units on the station until it has finished `units`; with
    // killChance, a run is killed at a random moment and the unit programmed again.
    void RunStation(CStation& station, int units, double killChance, unsigned randomState)
    {
        std::mt19937 random(randomState);
        std::bernoulli_distribution kill(killChance);
        std::uniform_int_distribution<int> killMs(0, 80);
        const Bytes fresh = CSimChip::DefaultImage();
        station.chip->SetEeprom(0, fresh);
        while (static_cast<int>(station.units.size()) < units && station.failures < 5) {
            CCliStreams streams;
            if (kill(random))
                streams.killAfterMs = killMs(random);
            // A killed run's last answer may still reach the line when the next run
            // starts; bringing the link in step passes over it.
            const CCliResult result = RunCli(ProgramArguments(station), streams);
            const Bytes eeprom = station.chip->Eeprom(0, TABLE_BYTES);
            if (result.exitStatus == 0) {
                station.units.push_back(eeprom);
                station.chip->SetEeprom(0, fresh);
            } else if (result.exitStatus == -1 && streams.killAfterMs >= 0) {
                station.killed.insert(AddressOf(eeprom));
                // As the last close of a real port would, so a user without root can open it again.
                station.chip->ReleaseExclusive();
            } else {
                ++station.failures;
                ADD_FAILURE() << station.name << ": exit " << result.exitStatus << "\n" << result.err;
            }
        }
    }

    void RunLine(int unitsEach, double killChance)
    {
        std::vector<std::thread> threads;
        for (std::size_t s = 0; s < m_stations.size(); ++s)
            threads.emplace_back([&, s] { RunStation(*m_stations[s], unitsEach, killChance, 1000 + s); });
        for (auto& thread : threads)
            thread.join();
    }

    // Every finished unit holds the table, an address of its own and the name
    // of that address's serial number; nothing handed out came back.
    std::set<std::uint64_t> CheckUnits()
    {
        std::set<std::uint64_t> addresses;
        std::set<std::uint64_t> killed;
        for (const auto& station : m_stations) {
            killed.insert(station->killed.begin(), station->killed.end());
            for (const Bytes& unit : station->units) {
                const std::uint64_t address = AddressOf(unit);
                EXPECT_TRUE(addresses.insert(address).second) << "twice: " << AddressText(address);
                EXPECT_GE(address, POOL_FIRST);
                EXPECT_EQ(unit, ProgrammedImage(m_table, address, SerialName(address - POOL_FIRST + 1)))
                    << AddressText(address);
            }
        }
        for (std::uint64_t address : killed) {
            if (address >= POOL_FIRST) {
                EXPECT_EQ(addresses.count(address), 0u) << "a killed unit's address came back: " << AddressText(address);
            }
        }
        return addresses;
    }

    CTempFolder m_folder;
    Bytes m_table;
    std::string m_tablePath;
    std::string m_poolPath;
    std::string m_logPath;
    std::vector<std::unique_ptr<CStation>> m_stations;
};

} // namespace

TEST_F(ProductionLineTest, FourStationsSharingOnePoolProgramTwoHundredUnits)
{
    StartStations(4);
    RunLine(50, 0);
    const std::set<std::uint64_t> addresses = CheckUnits();
    ASSERT_EQ(addresses.size(), 200u);
    // The block's first 200 addresses, none skipped.
    EXPECT_EQ(*addresses.begin(), POOL_FIRST);
    EXPECT_EQ(*addresses.rbegin(), POOL_FIRST + 199);

    // One record per unit, matching the unit.
    const auto lines = LogLines(m_logPath);
    ASSERT_EQ(lines.size(), 200u);
    std::map<std::string, int> perStation;
    std::set<std::string> recorded;
    for (const auto& line : lines) {
        EXPECT_EQ(line["result"], "ok") << line.dump();
        ++perStation[line["station"]];
        recorded.insert(line["addressAfter"].get<std::string>() + " " + line["name"].get<std::string>());
        EXPECT_EQ(line["table"], m_tablePath);
        EXPECT_EQ(line["size"], "2K");
    }
    std::set<std::string> onUnits;
    for (std::uint64_t address : addresses)
        onUnits.insert(AddressText(address) + " " + SerialName(address - POOL_FIRST + 1));
    EXPECT_EQ(recorded, onUnits);
    EXPECT_EQ(perStation, (std::map<std::string, int>{{"A", 50}, {"B", 50}, {"C", 50}, {"D", 50}}));

    const CCliResult pool = RunCli({"pool", m_poolPath});
    EXPECT_EQ(pool.exitStatus, 0);
    EXPECT_EQ(pool.out, "left 65336\nlast-handed 00:1A:7D:10:00:C7\n");
}

TEST_F(ProductionLineTest, StationsKilledAtRandomMomentsAndRestartedNeverGiveAnAddressTwice)
{
    StartStations(4);
    RunLine(25, 0.4);
    const std::set<std::uint64_t> addresses = CheckUnits();
    ASSERT_EQ(addresses.size(), 100u);

    // Every record is whole, and an address is in at most one of them. A run
    // killed after its record was written is programmed again with a new address.
    std::set<std::string> recorded;
    for (const auto& line : LogLines(m_logPath)) {
        EXPECT_TRUE(recorded.insert(line["addressAfter"].get<std::string>()).second) << line.dump();
        if (line["result"] != "ok")
            ADD_FAILURE() << "only kills, which leave no record: " << line.dump();
    }
    for (std::uint64_t address : addresses)
        EXPECT_EQ(recorded.count(AddressText(address)), 1u) << AddressText(address);
    // What was handed out covers every unit, and the pool goes on after the last.
    const CCliResult pool = RunCli({"--json", "pool", m_poolPath});
    ASSERT_EQ(pool.exitStatus, 0) << pool.err;
    const auto status = nlohmann::json::parse(pool.out);
    EXPECT_GE(status["handed"].get<std::uint64_t>(), 100u);
    EXPECT_LE(*addresses.rbegin(), POOL_FIRST + status["handed"].get<std::uint64_t>() - 1);
}

class ProgramCommandTest : public CCliTest {
protected:
    void SetUp() override
    {
        CCliTest::SetUp();
        m_table = LineTable();
        m_tablePath = Folder().Write("line.txt", TableFileText(m_table));
        m_poolPath = Folder().Write("line.pool", PoolFileText(POOL_FIRST, POOL_FIRST + 9));
    }

    CCliResult Program(std::vector<std::string> extra = {})
    {
        std::vector<std::string> words = {"--size", "2K", "program", "--table", m_tablePath, "--address-pool",
                                          m_poolPath, "--log", Folder().Path("units.jsonl"), "--station", "A",
                                          "--yes"};
        words.insert(words.end(), extra.begin(), extra.end());
        return RunOnChip(words);
    }

    std::vector<nlohmann::json> Log() { return LogLines(Folder().Path("units.jsonl")); }

    Bytes m_table;
    std::string m_tablePath;
    std::string m_poolPath;
};

TEST_F(ProgramCommandTest, PrintsTheUnitsRecordAndThePoolCountsDown)
{
    EXPECT_EQ(RunCli({"pool", m_poolPath}).out, "left 10\nlast-handed none\n");
    const CCliResult result = Program({"--name", "HS-%a"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const auto record = nlohmann::json::parse(result.out);
    EXPECT_EQ(record["addressAfter"], "00:1A:7D:10:00:00");
    EXPECT_EQ(record["name"], "HS-100000");
    EXPECT_EQ(record["result"], "ok");
    EXPECT_EQ(record["port"], Port());
    EXPECT_EQ(record, Log().at(0));
    EXPECT_EQ(Chip().Eeprom(0, TABLE_BYTES), ProgrammedImage(m_table, POOL_FIRST, "HS-100000"));
    EXPECT_EQ(RunCli({"pool", m_poolPath}).out, "left 9\nlast-handed 00:1A:7D:10:00:00\n");
}

struct CRefusedUnit {
    const char* name;
    std::vector<std::string> extra;
    const char* step;
};
void PrintTo(const CRefusedUnit& c, std::ostream* os) { *os << c.name; }

class RefusedUnitTest : public ProgramCommandTest, public testing::WithParamInterface<CRefusedUnit> {};

TEST_P(RefusedUnitTest, ExitsWithTwoAndSendsNothing)
{
    const CRefusedUnit& c = GetParam();
    if (std::string(c.step) == "pool") {
        m_poolPath = Folder().Write("used.pool", PoolFileText(POOL_FIRST, POOL_FIRST));
        Folder().Write("used.pool.state", "first 00:1A:7D:10:00:00\nhanded 1\n");
    }
    if (std::string(c.step) == "table")
        m_tablePath = Folder().Write("bad.txt", "0000 00 11 2\n");
    const CCliResult result = Program(c.extra);
    EXPECT_EQ(result.exitStatus, 2) << result.err;
    EXPECT_TRUE(CommandsHex().empty());
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["result"], "failed");
    EXPECT_EQ(log[0]["step"], c.step);
    EXPECT_NE(result.err.find(log[0]["message"].get<std::string>()), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedUnitTest,
                         testing::Values(CRefusedUnit{"ExhaustedPool", {}, "pool"},
                                         CRefusedUnit{"TableThatDoesNotLoad", {}, "table"},
                                         CRefusedUnit{"NameTemplateTooLong", {"--name", "PRODUCTION-LINE%u"}, "name"}),
                         [](const testing::TestParamInfo<CRefusedUnit>& info) { return std::string(info.param.name); });

TEST_F(ProgramCommandTest, WithoutYesAndWithoutATerminalNothingIsSent)
{
    const CCliResult result = RunOnChip({"program", "--table", m_tablePath, "--address-pool", m_poolPath});
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_TRUE(CommandsHex().empty());
    EXPECT_EQ(RunCli({"pool", m_poolPath}).out, "left 10\nlast-handed none\n");
}

TEST_F(ProgramCommandTest, RandomFaultsFailTheUnitWithoutRetriesAndAreCountedWithThem)
{
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> index(1, 40);
    std::set<int> hit;
    while (hit.size() < 4)
        hit.insert(index(random));
    const auto playFaults = [&] {
        Chip().ClearFaults();
        Chip().ClearCommands();
        Chip().SetEeprom(0, CSimChip::DefaultImage());
        for (int at : hit) {
            SimFault fault;
            fault.kind = SimFault::Kind::Status;
            fault.commandIndex = at;
            Chip().AddFault(fault);
        }
    };
    playFaults();
    const CCliResult failed = Program();
    EXPECT_EQ(failed.exitStatus, 1);
    playFaults();
    const CCliResult ridden = Program({"--retries", "4"});
    EXPECT_EQ(ridden.exitStatus, 0) << ridden.err;
    // A fault on a synchronisation (HCI Read Local Version Information) only makes it wait.
    const auto commands = Chip().Commands();
    int onUnitCommands = 0;
    for (int at : hit)
        onUnitCommands += commands.at(static_cast<std::size_t>(at)) != Bytes{0x01, 0x10, 0x00};
    Bytes expected = m_table;
    const Bytes unit = Chip().Eeprom(0, TABLE_BYTES);
    std::copy(unit.begin(), unit.begin() + 6, expected.begin());
    EXPECT_EQ(unit, expected);
    const auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["result"], "failed");
    EXPECT_EQ(log[0]["retries"], 0);
    EXPECT_EQ(log[1]["result"], "ok");
    EXPECT_EQ(log[1]["retries"], onUnitCommands);
    EXPECT_EQ(log[1]["addressAfter"], AddressText(AddressOf(unit)));
    EXPECT_GE(AddressOf(unit), POOL_FIRST);
}

TEST_F(ProgramCommandTest, HelpDocumentsEveryOption)
{
    const CCliResult help = RunCli({"program", "--help"});
    EXPECT_EQ(help.exitStatus, 0);
    for (const char* option : {"--table FILE", "--address-pool POOL", "--name TEMPLATE", "--log FILE", "--retries N",
                               "--station NAME", "--yes", "--port", "--size", "%0Nu", "%a"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

namespace {

// The server the postgres stage starts (scripts/ci.d/45-postgres.sh): PGHOST
// names its socket folder, PGUSER its superuser; the two commands stop and
// start it.
bool HavePostgres()
{
    return std::getenv("TALVIK_TEST_PG_STOP") && std::getenv("TALVIK_TEST_PG_START") && std::getenv("PGHOST");
}

bool Psql(const std::string& database, const std::string& sql, std::string* out = nullptr)
{
    const std::string outPath = "/tmp/talvik-psql-" + std::to_string(getpid()) + ".out";
    const std::string command = "psql -X -q -A -t -v ON_ERROR_STOP=1 -d " + database + " -c \"" + sql + "\" > " +
                                outPath + " 2>&1";
    const bool ok = std::system(command.c_str()) == 0;
    if (out) {
        *out = ReadWholeFile(outPath);
        while (!out->empty() && out->back() == '\n')
            out->pop_back();
    }
    std::remove(outPath.c_str());
    return ok;
}

// Each test gets a database of its own, set up by `pool create` as the owner;
// the stations connect as the role "station" with the grants docs/production.md names.
class PostgresLineTest : public ProductionLineTest {
protected:
    void SetUp() override
    {
        if (!HavePostgres())
            GTEST_SKIP() << "no PostgreSQL server (the postgres stage starts one)";
        ProductionLineTest::SetUp();
        static int databases = 0;
        m_database = "talvik_" + std::to_string(getpid()) + "_" + std::to_string(++databases);
        ASSERT_EQ(std::system(("createdb " + m_database).c_str()), 0);
        CreateBlock(POOL_FIRST + 0xFFFF);
        // A role may exist from an earlier test; the grants are per database.
        Psql("postgres", "DO \\$\\$BEGIN CREATE ROLE station LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END\\$\\$");
        ASSERT_TRUE(Psql(m_database, "GRANT SELECT, INSERT, UPDATE ON talvik_block, talvik_unit TO station"));
        m_poolPath = "postgresql://station@/" + m_database;
    }

    void CreateBlock(std::uint64_t last)
    {
        const CCliResult created = RunCli({"pool", "create", "postgresql:///" + m_database, "--first",
                                           AddressText(POOL_FIRST), "--last", AddressText(last)});
        ASSERT_EQ(created.exitStatus, 0) << created.err;
    }

    void TearDown() override
    {
        ProductionLineTest::TearDown();
        if (!m_database.empty())
            std::system(("dropdb --if-exists " + m_database).c_str());
    }

    std::string Query(const std::string& sql)
    {
        std::string out;
        EXPECT_TRUE(Psql(m_database, sql, &out)) << out;
        return out;
    }

    std::string m_database;
};

} // namespace

TEST_F(PostgresLineTest, FourStationsSharingOnePoolProgramTwoHundredUnits)
{
    StartStations(4);
    RunLine(50, 0);
    const std::set<std::uint64_t> addresses = CheckUnits();
    ASSERT_EQ(addresses.size(), 200u);
    EXPECT_EQ(*addresses.rbegin(), POOL_FIRST + 199);
    // One record per unit in the database, each in the row of its address, and one in the log.
    EXPECT_EQ(Query("SELECT count(*), count(DISTINCT address), count(record) FROM talvik_unit WHERE state = 'written'"),
              "200|200|200");
    EXPECT_EQ(Query("SELECT count(*) FROM talvik_unit WHERE record->>'addressAfter' <> "
                    "upper(regexp_replace(lpad(to_hex(address), 12, '0'), '(..)(?!$)', '\\1:', 'g'))"),
              "0");
    EXPECT_EQ(Query("SELECT count(DISTINCT station) FROM talvik_unit"), "4");
    EXPECT_EQ(LogLines(m_logPath).size(), 200u);
    EXPECT_EQ(RunCli({"pool", m_poolPath}).out, "left 65336\nlast-handed 00:1A:7D:10:00:C7\n");
}

TEST_F(PostgresLineTest, StationsKilledAtRandomMomentsAndRestartedNeverGiveAnAddressTwice)
{
    StartStations(4);
    RunLine(25, 0.4);
    const std::set<std::uint64_t> addresses = CheckUnits();
    ASSERT_EQ(addresses.size(), 100u);
    // Every finished unit's address is written in the database; a killed run's stays taken.
    EXPECT_GE(std::stoi(Query("SELECT count(*) FROM talvik_unit WHERE state = 'written'")), 100);
    EXPECT_EQ(Query("SELECT count(*) FROM talvik_unit WHERE state = 'failed'"), "0");
    EXPECT_EQ(Query("SELECT max(serial) = count(*) FROM talvik_unit"), "t");
}

TEST_F(PostgresLineTest, AStoppedServerRefusesTheUnitAndNoAddressComesBackAfterIt)
{
    StartStations(1);
    CStation& station = *m_stations[0];
    RunStation(station, 2, 0, 7);
    ASSERT_EQ(station.units.size(), 2u);

    ASSERT_EQ(std::system(std::getenv("TALVIK_TEST_PG_STOP")), 0);
    station.chip->ClearCommands();
    const CCliResult refused = RunCli(ProgramArguments(station));
    const int restarted = std::system(std::getenv("TALVIK_TEST_PG_START"));
    EXPECT_EQ(refused.exitStatus, 2) << refused.err;
    EXPECT_EQ(station.chip->CommandCount(), 0u);
    EXPECT_NE(refused.err.find("cannot be reached"), std::string::npos) << refused.err;
    ASSERT_EQ(restarted, 0);

    RunStation(station, 3, 0, 8);
    ASSERT_EQ(station.units.size(), 3u);
    EXPECT_EQ(AddressOf(station.units[2]), POOL_FIRST + 2);
    CheckUnits();
}

TEST_F(PostgresLineTest, AnExhaustedBlockRefusesTheUnitBeforeAnythingIsSent)
{
    Query("UPDATE talvik_block SET last_address = first_address + 1");
    StartStations(1);
    CStation& station = *m_stations[0];
    RunStation(station, 2, 0, 9);
    station.chip->ClearCommands();
    const CCliResult refused = RunCli(ProgramArguments(station));
    EXPECT_EQ(refused.exitStatus, 2) << refused.err;
    EXPECT_EQ(station.chip->CommandCount(), 0u);
    EXPECT_EQ(RunCli({"pool", m_poolPath}).out, "left 0\nlast-handed 00:1A:7D:10:00:01\n");
    // pool create again is idempotent and may lengthen the block, never shorten it below what was handed out.
    CreateBlock(POOL_FIRST + 2);
    EXPECT_EQ(RunCli({"pool", m_poolPath}).out, "left 1\nlast-handed 00:1A:7D:10:00:01\n");
    const CCliResult shorter = RunCli({"pool", "create", "postgresql:///" + m_database, "--first",
                                       AddressText(POOL_FIRST), "--last", AddressText(POOL_FIRST)});
    EXPECT_EQ(shorter.exitStatus, 1);
}

// The report of what real stations recorded: a unit whose table does not load is recorded failed at "table".
TEST_F(ProductionLineTest, TheReportShowsWhatTheStationsRecorded)
{
    StartStations(2);
    RunLine(3, 0);
    std::vector<std::string> refused = ProgramArguments(*m_stations[1]);
    refused[std::find(refused.begin(), refused.end(), m_tablePath) - refused.begin()] = m_folder.Path("none.txt");
    EXPECT_EQ(RunCli(refused).exitStatus, 2);

    const CCliResult result = RunCli({"--json", "report", m_logPath, m_poolPath});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const auto report = nlohmann::json::parse(result.out)["report"];
    EXPECT_EQ(report["units"], 7);
    EXPECT_EQ(report["passed"], 6);
    EXPECT_EQ(report["failedBy"][0]["step"], "table");
    EXPECT_EQ(report["stations"][0]["units"], 3);
    EXPECT_EQ(report["stations"][1]["units"], 4);
    EXPECT_EQ(report["addresses"]["handed"], 6);
    EXPECT_EQ(report["addresses"]["left"], 0x10000 - 6);
    EXPECT_EQ(report["tornLines"], 0);
    EXPECT_TRUE(report["notUnderstood"].empty()) << report["notUnderstood"];
}

// From the database alone, and with the log beside it each unit counts once.
TEST_F(PostgresLineTest, TheReportShowsWhatTheStationsRecorded)
{
    StartStations(2);
    RunLine(2, 0);
    CCliResult result = RunCli({"--json", "report", m_poolPath});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    auto report = nlohmann::json::parse(result.out)["report"];
    EXPECT_EQ(report["units"], 4);
    EXPECT_EQ(report["passed"], 4);
    EXPECT_EQ(report["addresses"]["handed"], 4);
    EXPECT_EQ(report["addresses"]["left"], 0x10000 - 4);
    EXPECT_EQ(report["stations"].size(), 2u);
    EXPECT_TRUE(report["notUnderstood"].empty()) << report["notUnderstood"];

    // An address taken by a station killed before its record stays without one.
    Query("INSERT INTO talvik_unit (address, serial, station, host) VALUES (" + std::to_string(POOL_FIRST + 4) +
          ", 5, 'A', 'h'); UPDATE talvik_block SET handed = 5");
    result = RunCli({"--json", "report", m_poolPath, m_logPath});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    report = nlohmann::json::parse(result.out)["report"];
    EXPECT_EQ(report["units"], 4);
    EXPECT_EQ(report["repeated"], 4);
    EXPECT_EQ(report["addresses"]["unrecorded"], 1);
    EXPECT_EQ(report["addresses"]["handed"], 5);
}
