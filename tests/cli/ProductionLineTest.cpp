// talvik-cli program and pool as a production line runs them: one process per
// unit, several stations at once on their own chips sharing one pool, stations
// killed at any moment, and the refusals that send nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <functional>
#include <map>
#include <unistd.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "tests/cli/CCliTest.h"
#include "tests/support/CaseName.h"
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

// The pool's state as the tool writes it.
std::string StateText(std::uint64_t first, std::uint64_t handed)
{
    std::string text = "# talvik-cli keeps here what it has handed out of the pool beside it. Do not edit.\n";
    text += "first " + AddressText(first) + "\nhanded " + std::to_string(handed) + "\n";
    if (handed > 0)
        text += "last-handed " + AddressText(first + handed - 1) + "\n";
    return text;
}

// Rewrites the pool file again and again while the stations run: in place as
// a script would, and by rename as sed -i and most editors do.
class CPoolEditor {
public:
    CPoolEditor(std::string path, std::string content) : m_path(std::move(path)), m_content(std::move(content))
    {
        m_thread = std::thread([this] { Edit(); });
    }
    ~CPoolEditor()
    {
        m_stop = true;
        m_thread.join();
    }
    int Edits() const { return m_edits.load(); }

private:
    void Edit()
    {
        const std::string edited = m_path + ".edit";
        for (int round = 0; !m_stop; ++round) {
            const std::string content = "# edit " + std::to_string(round) + "\n" + m_content;
            if (round % 2 == 0) {
                std::ofstream(m_path, std::ios::binary | std::ios::trunc) << content;
            } else {
                std::ofstream(edited, std::ios::binary | std::ios::trunc) << content;
                std::filesystem::rename(edited, m_path);
            }
            ++m_edits;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    const std::string m_path;
    const std::string m_content;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_edits{0};
    std::thread m_thread;
};

// Whether a process waits for the lock on the file, as /proc/locks shows it.
bool SomeoneWaitsForTheLock(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    }
    return false;
}

// One station: its own chip, on which each unit in turn is put fresh.
struct CStation {
    std::string name;
    std::unique_ptr<CSimChip> chip;
    std::vector<Bytes> units;        // each finished unit's EEPROM
    std::set<std::uint64_t> killed;  // addresses found on a unit after its run was killed
    int failures = 0;
    int refusedMidEdit = 0;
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
        std::bernoulli_distribution stop(m_stopChance);
        std::uniform_int_distribution<int> killMs(0, 80);
        const Bytes fresh = CSimChip::DefaultImage();
        station.chip->SetEeprom(0, fresh);
        while (static_cast<int>(station.units.size()) < units && station.failures < 5) {
            CCliStreams streams;
            if (kill(random))
                streams.killAfterMs = killMs(random);
            if (stop(random)) {
                // Stopped at a random moment, perhaps holding the pool's lock, and continued a little later.
                const auto start = std::chrono::steady_clock::now();
                const auto at = std::chrono::milliseconds(killMs(random));
                streams.signalWhen = [start, at] { return std::chrono::steady_clock::now() - start >= at; };
                streams.signals = {SIGSTOP, SIGCONT};
                streams.signalGapMs = killMs(random) * 2;
            }
            // A killed run's last answer may still reach the line when the next run
            // starts; bringing the link in step passes over it.
            const CCliResult result = RunCli(ProgramArguments(station), streams);
            const Bytes eeprom = station.chip->Eeprom(0, TABLE_BYTES);
            if (result.exitStatus == 0) {
                station.units.push_back(eeprom);
                station.chip->SetEeprom(0, fresh);
            } else if (m_poolEdited && (result.exitStatus == 1 || result.exitStatus == 2) &&
                       result.err.find("Unit failed at pool: The address pool") != std::string::npos &&
                       result.err.find("must hold one line") != std::string::npos) {
                // The pool file read in the middle of an edit in place, again and again: no address taken.
                station.chip->SetEeprom(0, fresh);
                ++station.refusedMidEdit;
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
    bool m_poolEdited = false;
    double m_stopChance = 0; // a run stopped (SIGSTOP) and continued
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

// Stations killed, stopped and continued at random moments, with the pool
// edited beside them all the while.
TEST_F(ProductionLineTest, StationsWithThePoolEditedBesideThemNeverGiveAnAddressTwice)
{
    StartStations(4);
    m_poolEdited = true;
    m_stopChance = 0.2;
    int edits = 0;
    {
        const CPoolEditor editor(m_poolPath, PoolFileText(POOL_FIRST, POOL_FIRST + 0xFFFF));
        RunLine(25, 0.2);
        edits = editor.Edits();
    }
    EXPECT_GT(edits, 10);
    const std::set<std::uint64_t> addresses = CheckUnits();
    EXPECT_EQ(addresses.size(), 100u);
    // A station that read the pool in the middle of an edit in place was
    // refused that unit and sent nothing; no record names an address twice.
    std::set<std::string> recorded;
    for (const auto& line : LogLines(m_logPath)) {
        if (line.contains("serial"))
            EXPECT_TRUE(recorded.insert(line["addressAfter"].get<std::string>()).second) << line.dump();
        if (line["result"] != "ok")
            EXPECT_EQ(line["step"], "pool") << line.dump();
    }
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
        Folder().Write("used.pool.state", StateText(POOL_FIRST, 1));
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
                                         CRefusedUnit{"NameTemplateTooLong", {"--name", "PRODUCTION-LINE%u"}, "name"},
                                         CRefusedUnit{"ControlCharacterInTheName", {"--name", "HS\t%u"}, "name"},
                                         CRefusedUnit{"EscapeInTheName", {"--name", "HS\x1b[2J%u"}, "name"}),
                         CaseName);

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

struct COwnFileCase {
    const char* name;
    // The run's words, given the pool's state, lock and a temporary of the state.
    std::function<std::vector<std::string>(const std::string& state, const std::string& lock, const std::string& temp)>
        words;
};
void PrintTo(const COwnFileCase& c, std::ostream* os) { *os << c.name; }

class PoolOwnFileTest : public ProgramCommandTest, public testing::WithParamInterface<COwnFileCase> {};

// The files the pool keeps are the tool's alone: no output of a run may land on them.
TEST_P(PoolOwnFileTest, AsAnOutputOfTheRunIsRefusedWithTwoAndNothingSent)
{
    ASSERT_EQ(Program().exitStatus, 0);
    const std::string state = m_poolPath + ".state";
    const std::string lock = m_poolPath + ".lock";
    const std::string temp = Folder().Path(".line.pool.state.4f2a9c1b.tmp");
    const std::string stateBefore = ReadWholeFile(state);
    const std::string lockBefore = ReadWholeFile(lock);
    Chip().ClearCommands();
    const CCliResult result = RunOnChip(GetParam().words(state, lock, temp));
    EXPECT_EQ(result.exitStatus, 2) << result.err;
    EXPECT_NE(result.err.find("is a file the address pool keeps"), std::string::npos) << result.err;
    EXPECT_TRUE(CommandsHex().empty());
    EXPECT_EQ(ReadWholeFile(state), stateBefore);
    EXPECT_EQ(ReadWholeFile(lock), lockBefore);
    EXPECT_FALSE(std::filesystem::exists(temp));
}

std::vector<std::string> ProgramWords(const std::string& table, const std::string& pool, std::vector<std::string> extra)
{
    std::vector<std::string> words = {"--size", "2K", "program", "--table", table, "--address-pool", pool, "--yes"};
    words.insert(words.end(), extra.begin(), extra.end());
    return words;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoolOwnFileTest,
    testing::Values(
        COwnFileCase{"LogOnTheState",
                     [](const std::string& state, const std::string&, const std::string&) {
                         const std::string folder = std::filesystem::path(state).parent_path().string();
                         return ProgramWords(folder + "/line.txt", folder + "/line.pool", {"--log", state});
                     }},
        COwnFileCase{"LogOnTheLock",
                     [](const std::string& state, const std::string& lock, const std::string&) {
                         const std::string folder = std::filesystem::path(state).parent_path().string();
                         return ProgramWords(folder + "/line.txt", folder + "/line.pool", {"--log", lock});
                     }},
        COwnFileCase{"LogOnATemporaryOfTheState",
                     [](const std::string& state, const std::string&, const std::string& temp) {
                         const std::string folder = std::filesystem::path(state).parent_path().string();
                         return ProgramWords(folder + "/line.txt", folder + "/line.pool", {"--log", temp});
                     }},
        COwnFileCase{"TraceOnTheState",
                     [](const std::string& state, const std::string&, const std::string&) {
                         const std::string folder = std::filesystem::path(state).parent_path().string();
                         std::vector<std::string> words = {"--trace", state};
                         const auto rest = ProgramWords(folder + "/line.txt", folder + "/line.pool", {});
                         words.insert(words.end(), rest.begin(), rest.end());
                         return words;
                     }},
        COwnFileCase{"TableOnTheState",
                     [](const std::string& state, const std::string&, const std::string&) {
                         const std::string folder = std::filesystem::path(state).parent_path().string();
                         return ProgramWords(state, folder + "/line.pool", {});
                     }},
        COwnFileCase{"DumpOnTheStateWithoutAPool",
                     [](const std::string& state, const std::string&, const std::string&) {
                         return std::vector<std::string>{"--size", "2K", "dump", state};
                     }},
        COwnFileCase{"TraceOnTheLockWithoutAPool",
                     [](const std::string&, const std::string& lock, const std::string&) {
                         return std::vector<std::string>{"--trace", lock, "read-eeprom", "0000", "10"};
                     }}),
    CaseName);

// A FIFO would hold the open for good; it is refused at once, as a folder is.
TEST_F(ProgramCommandTest, AFifoOrAFolderAsLogOrPoolIsRefusedAtOnce)
{
    ASSERT_EQ(mkfifo(Folder().Path("fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(Folder().Path("folder"));
    for (const char* name : {"fifo", "folder"}) {
        const CCliResult log = RunOnChip(ProgramWords(m_tablePath, m_poolPath, {"--log", Folder().Path(name)}));
        EXPECT_EQ(log.exitStatus, 2) << name << ": " << log.err;
        EXPECT_NE(log.err.find("The record log cannot be written"), std::string::npos) << log.err;
        const CCliResult pool = RunOnChip(ProgramWords(m_tablePath, Folder().Path(name), {}));
        EXPECT_EQ(pool.exitStatus, 2) << name << ": " << pool.err;
        EXPECT_NE(pool.err.find("Not a file"), std::string::npos) << pool.err;
    }
    EXPECT_TRUE(CommandsHex().empty());
}

struct CLockSignal {
    const char* name;
    int signal;
    int exitStatus;
};
void PrintTo(const CLockSignal& c, std::ostream* os) { *os << c.name; }

class PoolLockWaitTest : public ProgramCommandTest, public testing::WithParamInterface<CLockSignal> {};

// Another station holds the lock: the run says so once, and a signal ends the wait.
TEST_P(PoolLockWaitTest, SaysSoOnceAndEndsOnTheSignalWithNothingTakenOrSent)
{
    const std::string lockPath = m_poolPath + ".lock";
    const int held = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    CCliStreams streams;
    streams.signalWhen = [&] { return SomeoneWaitsForTheLock(lockPath); };
    streams.signals = {GetParam().signal};
    const CCliResult result = RunOnChip(ProgramWords(m_tablePath, m_poolPath, {"--log", Folder().Path("units.jsonl")}),
                                        streams);
    close(held);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus) << result.err;
    const std::string waiting = "Waiting for the pool's lock, held by another station\u2026";
    const auto first = result.err.find(waiting);
    EXPECT_NE(first, std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(waiting, first + 1), std::string::npos) << result.err;
    EXPECT_TRUE(CommandsHex().empty());
    EXPECT_FALSE(std::filesystem::exists(m_poolPath + ".state"));
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["step"], "pool");
    EXPECT_FALSE(log[0].contains("serial"));
}

INSTANTIATE_TEST_SUITE_P(Signals, PoolLockWaitTest,
                         testing::Values(CLockSignal{"SIGINT", SIGINT, 130}, CLockSignal{"SIGTERM", SIGTERM, 143},
                                         CLockSignal{"SIGHUP", SIGHUP, 129}),
                         CaseName);

// The record's name is the bytes on the chip: any that are not UTF-8 are
// escaped so that they can be told apart and recovered.
TEST_F(ProgramCommandTest, TheRecordsNameShowsTheExactBytesWritten)
{
    const CCliResult result = Program({"--name", "\xFF\xFE\\%u"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const Bytes name = Chip().Eeprom(0x0B, 16);
    EXPECT_EQ(Bytes(name.begin(), name.begin() + 5), (Bytes{0xFF, 0xFE, '\\', '1', 0x00}));
    const auto record = nlohmann::json::parse(result.out);
    EXPECT_EQ(record["name"], "\\xFF\\xFE\\\\1");
    EXPECT_EQ(record["nameEscaped"], true);
    EXPECT_EQ(record, Log().at(0));

    const CCliResult text = Program({"--name", "\xC3\x84\\%u"});
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    const auto utf8 = nlohmann::json::parse(text.out);
    EXPECT_EQ(utf8["name"], "\xC3\x84\\2");
    EXPECT_FALSE(utf8.contains("nameEscaped"));
}

// A record that the log cannot take whole leaves nothing of itself there, and
// the run says it failed at the log, everywhere.
TEST_F(ProgramCommandTest, ARecordTheLogCannotTakeWholeIsCutBackAndTheUnitFailsAtLog)
{
    const std::string logPath = Folder().Path("units.jsonl");
    ASSERT_EQ(Program().exitStatus, 0);
    const std::string before = ReadWholeFile(logPath);
    for (const bool json : {false, true}) {
        CCliStreams streams;
        // A full disk, as the file-size limit gives it: the first bytes of the record go in, the rest not.
        streams.wrapper = {"/bin/sh", "-c", "trap '' XFSZ; exec /usr/bin/prlimit --fsize=" + std::to_string(before.size() + 40) +
                                           " \"$0\" \"$@\""};
        std::vector<std::string> words = ProgramWords(m_tablePath, m_poolPath, {"--log", logPath});
        if (json)
            words.insert(words.begin(), "--json");
        const CCliResult result = RunOnChip(words, streams);
        EXPECT_EQ(result.exitStatus, 1) << result.err;
        EXPECT_EQ(ReadWholeFile(logPath), before);
        const auto out = nlohmann::json::parse(result.out);
        const auto& record = json ? out["record"] : out;
        EXPECT_EQ(record["result"], "failed") << result.out;
        EXPECT_EQ(record["step"], "log") << result.out;
        EXPECT_NE(record["message"].get<std::string>().find("could not be written"), std::string::npos);
        EXPECT_TRUE(record.contains("serial"));
        if (json)
            EXPECT_EQ(out["ok"], false) << result.out;
        EXPECT_NE(result.err.find("Unit failed at log"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("Unit programmed OK"), std::string::npos) << result.err;
    }
}

class ImmediateStopTest : public ProgramCommandTest, public testing::WithParamInterface<bool> {};

// The second SIGINT ends at once: the unit, which holds an address, still
// leaves its record, on standard output (plain or --json) and in the log,
// and the port gets its settings back.
TEST_P(ImmediateStopTest, ASecondInterruptAfterTheAddressWasTakenStillLeavesTheRecord)
{
    const bool json = GetParam();
    ASSERT_EQ(Program().exitStatus, 0);
    const std::size_t commands = Chip().CommandCount();
    const int port = open(Port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(port, 0);
    termios before {};
    ASSERT_EQ(tcgetattr(port, &before), 0);
    close(port);
    Chip().ClearCommands();
    // The unit's last read back is held, so both signals come while it waits.
    SimFault held = SlowAnswers(0xFC29, 20000);
    held.commandIndex = static_cast<int>(commands) - 1;
    held.opcode = -1;
    held.times = 1;
    Chip().AddFault(held);
    CCliStreams streams;
    streams.signalWhen = [&] { return Chip().CommandCount() >= commands; };
    streams.signals = {SIGINT, SIGINT};
    std::vector<std::string> words =
        ProgramWords(m_tablePath, m_poolPath, {"--log", Folder().Path("units.jsonl"), "--name", "HS-%u"});
    if (json)
        words.insert(words.begin(), "--json");
    const CCliResult result = RunOnChip(words, streams);
    EXPECT_EQ(result.exitStatus, 130) << result.err;
    EXPECT_NE(result.err.find("Interrupted again: ended at once"), std::string::npos) << result.err;
    const auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1]["result"], "failed");
    EXPECT_EQ(log[1]["step"], "verify");
    EXPECT_EQ(log[1]["serial"], 2);
    EXPECT_EQ(log[1]["name"], "HS-2");
    const auto out = nlohmann::json::parse(result.out);
    EXPECT_EQ(json ? out["record"] : out, log[1]) << result.out;
    if (json)
        EXPECT_EQ(out["exit"], 130) << result.out;
    const int again = open(Port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(again, 0);
    termios after {};
    ASSERT_EQ(tcgetattr(again, &after), 0);
    close(again);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

INSTANTIATE_TEST_SUITE_P(Output, ImmediateStopTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Json" : "Plain"; });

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
    const CTempFolder folder;
    const std::string outPath = folder.Path("psql.out");
    const std::string command = "psql -X -q -A -t -v ON_ERROR_STOP=1 -d " + database + " -c \"" + sql + "\" > " +
                                outPath + " 2>&1";
    const bool ok = std::system(command.c_str()) == 0;
    if (out) {
        *out = ReadWholeFile(outPath);
        while (!out->empty() && out->back() == '\n')
            out->pop_back();
    }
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
    // Some runs are also stopped and continued, perhaps holding the block's row lock.
    m_stopChance = 0.2;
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

    // The page is never written over the pool's own state.
    const std::string state = m_poolPath + ".state";
    const std::string before = ReadWholeFile(state);
    const CCliResult overState = RunCli({"report", m_logPath, "--html", state});
    EXPECT_EQ(overState.exitStatus, 2) << overState.err;
    EXPECT_NE(overState.err.find("a file the address pool keeps"), std::string::npos) << overState.err;
    EXPECT_EQ(ReadWholeFile(state), before);
}

// From the database alone, and with the log beside it each unit counts once.
TEST_F(PostgresLineTest, TheReportShowsWhatTheStationsRecorded)
{
    StartStations(2);
    RunLine(2, 0);
    // A supervisor needs only to read the tables.
    Psql("postgres", "DO \\$\\$BEGIN CREATE ROLE supervisor LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END\\$\\$");
    ASSERT_TRUE(Psql(m_database, "GRANT SELECT ON talvik_block, talvik_unit TO supervisor"));
    CCliResult result = RunCli({"--json", "report", "postgresql://supervisor@/" + m_database});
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

// Everything the database could refuse the unit for is asked before anything is sent.
TEST_F(PostgresLineTest, ARoleWithoutTheRightsOrAStationNameNotInUtf8IsRefusedBeforeAnythingIsSent)
{
    StartStations(1);
    CStation& station = *m_stations[0];
    Psql("postgres", "DO \\$\\$BEGIN CREATE ROLE reader LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END\\$\\$");
    ASSERT_TRUE(Psql(m_database, "GRANT SELECT ON talvik_block, talvik_unit TO reader"));
    const std::string stationPool = m_poolPath;
    m_poolPath = "postgresql://reader@/" + m_database;
    const CCliResult reader = RunCli(ProgramArguments(station));
    EXPECT_EQ(reader.exitStatus, 2) << reader.err;
    EXPECT_NE(reader.err.find("does not let reader take addresses"), std::string::npos) << reader.err;

    m_poolPath = stationPool;
    station.name = "\xFF\xFE";
    const CCliResult name = RunCli(ProgramArguments(station));
    EXPECT_EQ(name.exitStatus, 2) << name.err;
    EXPECT_NE(name.err.find("station name is not valid UTF-8"), std::string::npos) << name.err;

    EXPECT_EQ(station.chip->CommandCount(), 0u);
    EXPECT_EQ(Query("SELECT handed FROM talvik_block"), "0");
    EXPECT_EQ(Query("SELECT count(*) FROM talvik_unit"), "0");
}

// Stations set up at once on a fresh database all succeed, and say nothing of the server's notices.
TEST_F(PostgresLineTest, PoolCreateRunManyTimesAtOnceAlwaysSucceedsAndPrintsNoNotice)
{
    constexpr int AT_ONCE = 8;
    for (int round = 0; round < 3; ++round) {
        const std::string fresh = m_database + "_create" + std::to_string(round);
        ASSERT_EQ(std::system(("createdb " + fresh).c_str()), 0);
        std::vector<CCliResult> results(AT_ONCE);
        std::vector<std::thread> threads;
        for (int i = 0; i < AT_ONCE; ++i)
            threads.emplace_back([&, i] {
                results[static_cast<std::size_t>(i)] =
                    RunCli({"--quiet", "pool", "create", "postgresql:///" + fresh, "--first", AddressText(POOL_FIRST),
                            "--last", AddressText(POOL_FIRST + 99)});
            });
        for (auto& thread : threads)
            thread.join();
        for (const CCliResult& result : results) {
            EXPECT_EQ(result.exitStatus, 0) << result.err;
            EXPECT_EQ(result.err.find("NOTICE"), std::string::npos) << result.err;
            EXPECT_EQ(result.out, "left 100\nlast-handed none\n");
        }
        std::system(("dropdb --if-exists " + fresh).c_str());
    }
}

// The connection dropped while the table is written (a restarted server, a
// dropped network): it is opened again once, and the unit goes on.
TEST_F(PostgresLineTest, AConnectionLostBeforeTheAddressIsTakenIsOpenedAgain)
{
    StartStations(1);
    CStation& station = *m_stations[0];
    // A table write held for a moment, while the station's connection is ended by the server.
    SimFault held;
    held.kind = SimFault::Kind::Late;
    held.commandIndex = 3;
    held.gapMs = 500;
    station.chip->AddFault(held);
    bool ended = false;
    CCliStreams streams;
    streams.signalWhen = [&] {
        if (station.chip->CommandCount() < 4)
            return false;
        ended = Psql("postgres", "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'station'");
        return true;
    };
    streams.signals = {SIGCONT};
    const CCliResult result = RunCli(ProgramArguments(station), streams);
    EXPECT_TRUE(ended);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(Query("SELECT handed FROM talvik_block"), "1");
    EXPECT_EQ(Query("SELECT state FROM talvik_unit"), "written");
}
