// --json: one object on standard output, parsed back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "tests/support/CaseName.h"

#include "tests/cli/CCliTest.h"

namespace {

using nlohmann::json;

// Runs the command line tool with --json against a simulated chip and checks the fields of the
// object it prints. Most tests first set the chip's memory or its faults through Chip(), then go
// through RunJson, which runs the tool, checks the fields the runs share and hands back the parsed
// object for the test's own checks. The fault tests pair a SimFault with the exit status and
// fields it must lead to, either in a loop over cases or as parameters of CliJsonCause.
class CliJsonTest : public CCliTest {
protected:
    // Puts --json ahead of the test's words and runs them on the chip. expectedExit is checked
    // twice, against the process's status and against the "exit" field, so the two cannot drift
    // apart. The checks are EXPECTs, so a failure here still returns an object to the caller.
    json RunJson(const std::vector<std::string>& arguments, int expectedExit)
    {
        std::vector<std::string> words = {"--json"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        const CCliResult result = RunOnChip(words);
        EXPECT_EQ(result.exitStatus, expectedExit) << result.err;
        // One object, on one line.
        EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << result.out;
        // The false turns exceptions off: text that does not parse comes back as a discarded
        // value.
        json object = json::parse(result.out, nullptr, false);
        EXPECT_FALSE(object.is_discarded()) << result.out;
        // Indexing a discarded value by key throws, so the parse failure is reported above and the
        // common checks are skipped.
        if (object.is_discarded())
            return json::object();
        // The object is not const here, so a missing key reads as null and fails its comparison.
        EXPECT_EQ(object["schema"], 1);
        // Statuses 1 to 4, as used by these tests, must all give false; only 0 gives true.
        EXPECT_EQ(object["ok"], expectedExit == 0);
        EXPECT_EQ(object["exit"], expectedExit);
        EXPECT_TRUE(object["messages"].is_array());
        return object;
    }
};

TEST_F(CliJsonTest, ReadGivesTheData)
{
    Chip().SetEeprom(0x0100, {0xBE, 0xEF});
    // Address and length are hex without a prefix: "0100" is where the two bytes were put. They
    // come back as upper-case digits with no separator.
    const json object = RunJson({"read-eeprom", "0100", "02"}, 0);
    EXPECT_EQ(object["data"], "BEEF");
    EXPECT_TRUE(object["messages"].empty());
}

TEST_F(CliJsonTest, VerifyMismatchGivesTheVerdictAddressAndBothBytes)
{
    Chip().SetEeprom(0, {0x00, 0x01, 0x02});
    // Bytes 0 and 1 match. "3*" fixes only the high digit, so it would accept 30 to 3F, but the
    // chip holds 02 there: first mismatch at address 2, exit status 3.
    const json object = RunJson({"verify", "--all", Folder().Write("t.txt", "0000 00 01 3*\n")}, 3);
    EXPECT_EQ(object["verdict"], "Fail");
    EXPECT_EQ(object["result"], "Verify Fail! first addr:0002, file:3*, eeprom:02");
    EXPECT_EQ(object["mismatch"]["address"], 2);
    EXPECT_EQ(object["mismatch"]["table"], "3*");
    EXPECT_EQ(object["mismatch"]["chip"], "02");
    // Differences are ranges with both ends included, so one differing byte has start and end
    // equal.
    ASSERT_EQ(object["differences"].size(), 1u);
    EXPECT_EQ(object["differences"][0]["start"], 2);
    EXPECT_EQ(object["differences"][0]["end"], 2);
    ASSERT_EQ(object["messages"].size(), 1u);
    EXPECT_EQ(object["messages"][0]["kind"], "warning");
    EXPECT_EQ(object["messages"][0]["text"], "Verify Fail! first addr:0002, file:3*, eeprom:02");
}

TEST_F(CliJsonTest, VerifyMatchGivesPassAndTheMatchText)
{
    Chip().SetEeprom(0, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
    const json object = RunJson({"verify", Folder().Write("t.txt", "0000 01 02 03 04 05 06\n")}, 0);
    EXPECT_EQ(object["verdict"], "Pass");
    // The device address is the first six bytes in reverse: 01 at address 0 is printed last.
    EXPECT_EQ(object["result"], "E2PROM Table Match! \nAddress = 06:05:04:03:02:01\n");
    EXPECT_EQ(object["deviceAddress"], "06:05:04:03:02:01");
    EXPECT_FALSE(object.contains("mismatch"));
}

TEST_F(CliJsonTest, WriteTableGivesTheBytesWrittenAndTheQuestion)
{
    const json object = RunJson({"--yes", "write-table", Folder().Write("t.txt", "0000 11 ** 33 44\n")}, 0);
    // "**" leaves its address alone, so four columns make three written bytes.
    EXPECT_EQ(object["written"], 3);
    ASSERT_EQ(object["messages"].size(), 2u);
    // --yes answers the question but does not hide it: it is still listed, ahead of the result.
    EXPECT_EQ(object["messages"][0]["kind"], "question");
    EXPECT_EQ(object["messages"][0]["caption"], "Write E2PROM Table");
    EXPECT_EQ(object["messages"][0]["answer"], "yes");
    EXPECT_EQ(object["messages"][1]["text"], "Write Table OK!");
}

TEST_F(CliJsonTest, DumpGivesThePath)
{
    const std::string path = Folder().Path("dump.txt");
    const json object = RunJson({"--size", "2K", "dump", path}, 0);
    EXPECT_EQ(object["path"], path);
}

TEST_F(CliJsonTest, RefusalsAndDeclinesAreNotOk)
{
    // Length 02 asks for two bytes, but "1" is a single digit. This refusal arrives as a message,
    // while the next two are read from "error".
    const json mismatch = RunJson({"write-eeprom", "0", "02", "1"}, 2);
    ASSERT_EQ(mismatch["messages"].size(), 1u);
    EXPECT_EQ(mismatch["messages"][0]["kind"], "plain");
    EXPECT_EQ(mismatch["messages"][0]["text"], "Length and Data are not match!");

    const json badField = RunJson({"read-eeprom", "12345", "01"}, 2);
    EXPECT_EQ(badField["error"], "ADDR takes at most 4 characters: \"12345\"");

    const json usage = RunJson({"--baud", "1", "read-eeprom", "0", "01"}, 2);
    EXPECT_TRUE(usage["error"].is_string());

    // Without --yes the question counts as answered "no", which has its own status, 4.
    const json declined = RunJson({"clear-lower-3k"}, 4);
    ASSERT_EQ(declined["messages"].size(), 1u);
    EXPECT_EQ(declined["messages"][0]["answer"], "no");
    EXPECT_EQ(declined["messages"][0]["caption"], "Clear E2PROM");
    EXPECT_TRUE(CommandsHex().empty());
}

TEST_F(CliJsonTest, InfoGivesWhatTheChipSaysOfItself)
{
    // The address is stored back to front: C1 at address 0 becomes the last pair of deviceAddress.
    Chip().SetEeprom(0, {0xC1, 0xFF, 0xEE, 0x12, 0x34, 0x56});
    const json object = RunJson({"info"}, 0);
    EXPECT_EQ(object["hciVersion"], 6);
    EXPECT_EQ(object["hciVersionName"], "4.0");
    EXPECT_EQ(object["lmpVersion"], 6);
    EXPECT_EQ(object["lmpVersionName"], "4.0");
    EXPECT_EQ(object["hciRevision"], 0);
    EXPECT_EQ(object["lmpSubversion"], 0);
    EXPECT_EQ(object["manufacturer"], 0xFFFF);
    EXPECT_TRUE(object["manufacturerName"].is_string());
    EXPECT_EQ(object["deviceAddress"], "56:34:12:EE:FF:C1");
    EXPECT_TRUE(CommandsHex().empty()) << "no vendor command is sent";
}

// A write that failed, a read-back that failed and a read-back that differed
// are told apart by the exit status and by failedAt.
TEST_F(CliJsonTest, WritesTellAFailedWriteFromAFailedComparison)
{
    enum class Fault { None, RefuseWrite, RefuseRead, CorruptRead };
    struct Case {
        const char* name;
        Fault fault;
        std::vector<std::string> arguments;
        int exit;
        const char* failedAt; // nullptr: no such field
        int verified;         // -1: no such field, else 0 (false) or 1 (true)
    };
    const std::string table = Folder().Write("t.txt", "0000 11 22\n");
    // EepromNoVerify arms a read fault and still expects 0: with --no-verify there is no read-back
    // to hit it. The faults under the other names must each change the status or failedAt.
    const Case cases[] = {
        {"EepromWritten", Fault::None, {"write-eeprom", "0", "01", "11"}, 0, nullptr, 1},
        {"EepromWriteFails", Fault::RefuseWrite, {"write-eeprom", "0", "01", "11"}, 1, "write", -1},
        {"EepromReadBackFails", Fault::RefuseRead, {"write-eeprom", "0", "01", "11"}, 1, "read-back", 0},
        {"EepromReadBackDiffers", Fault::CorruptRead, {"write-eeprom", "0", "01", "11"}, 3, "compare", 0},
        {"EepromNoVerify", Fault::RefuseRead, {"write-eeprom", "--no-verify", "0", "01", "11"}, 0, nullptr, -1},
        {"TableWritten", Fault::None, {"--yes", "write-table", table}, 0, nullptr, 1},
        {"TableWriteFails", Fault::RefuseWrite, {"--yes", "write-table", table}, 1, "write", -1},
        {"TableReadBackFails", Fault::RefuseRead, {"--yes", "write-table", table}, 1, "read-back", 0},
        {"TableReadBackDiffers", Fault::CorruptRead, {"--yes", "write-table", table}, 3, "compare", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One chip serves all the cases, so a fault left from the previous case would spoil this
        // one.
        Chip().ClearFaults();
        SimFault fault;
        fault.kind = SimFault::Kind::Status;
        // 0xFC27 is the write and 0xFC29 the read. With Fault::None the opcode is set too, but the
        // fault is never added.
        fault.opcode = c.fault == Fault::RefuseWrite ? 0xFC27 : 0xFC29;
        if (c.fault == Fault::CorruptRead) {
            // The first data byte of the read's answer: H4 indicator, event header, status, three echo bytes.
            fault.kind = SimFault::Kind::Garbage;
            fault.garbage = {0xEE};
            // Counted from 0: 1 indicator byte, 5 of event header with packet count and opcode, 1
            // status and 3 echo bytes make 10. The 0xEE put there differs from the 11 that was
            // written, so the comparison fails.
            fault.garbageOffset = 10;
        }
        if (c.fault != Fault::None)
            Chip().AddFault(fault);
        const json object = RunJson(c.arguments, c.exit);
        if (c.failedAt == nullptr)
            EXPECT_FALSE(object.contains("failedAt")) << object.dump();
        else
            EXPECT_EQ(object["failedAt"], c.failedAt) << object.dump();
        // A failed write has no "verified" at all, as nothing was compared; a failed or differing
        // read-back gives false.
        if (c.verified < 0)
            EXPECT_FALSE(object.contains("verified")) << object.dump();
        else
            EXPECT_EQ(object["verified"], c.verified == 1) << object.dump();
    }
}

TEST_F(CliJsonTest, ErrorBoxKeepsItsCaption)
{
    SimFault fault;
    fault.kind = SimFault::Kind::Status;
    fault.opcode = 0xFC0A;
    Chip().AddFault(fault);
    // The fault sets no status value of its own, and the text expected below shows 0x01.
    const json object = RunJson({"write-memory", "5E00", "01", "00"}, 1);
    ASSERT_EQ(object["messages"].size(), 1u);
    EXPECT_EQ(object["messages"][0]["kind"], "error");
    EXPECT_EQ(object["messages"][0]["caption"], "error");
    EXPECT_EQ(object["messages"][0]["text"],
              "Write Xmemory Fail!\nThe chip refused the command: status 0x01 (Unknown HCI Command).");
}

// One fault and what the tool must say of it. whyHas is only a part of the message, so the wording
// around it may change.
struct CCauseCase {
    const char* name;
    SimFault::Kind kind;
    const char* cause;
    int status; // -1: no "status"
    const char* whyHas;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const CCauseCase& c, std::ostream* os) { *os << c.name; }

class CliJsonCause : public CliJsonTest, public ::testing::WithParamInterface<CCauseCase> {};

// Every failed command says why: below the window's own line, and as "cause" (and "status").
TEST_P(CliJsonCause, NamesWhyTheCommandFailed)
{
    SimFault fault;
    fault.kind = GetParam().kind;
    // Set for every kind, but only the Refused case expects it back, as status 0x0C.
    fault.value = 0x0C;
    fault.dataBytes = 0;
    Chip().AddFault(fault);
    const json object = RunJson({"read-eeprom", "0100", "02"}, 1);
    EXPECT_EQ(object["cause"], GetParam().cause);
    if (GetParam().status < 0)
        EXPECT_FALSE(object.contains("status"));
    else
        EXPECT_EQ(object["status"], GetParam().status);
    ASSERT_FALSE(object["messages"].empty());
    const std::string text = object["messages"].back()["text"];
    // rfind with position 0 can match only at the start, so this is a "starts with" test.
    EXPECT_EQ(text.rfind("Read EEPROM fail!\n", 0), 0u) << text;
    EXPECT_NE(text.find(GetParam().whyHas), std::string::npos) << text;
}

// CutShort and AnotherCommand share the cause "bad-answer"; only the message text tells them
// apart.
INSTANTIATE_TEST_SUITE_P(
    Faults, CliJsonCause,
    ::testing::Values(CCauseCase {"NoAnswer", SimFault::Kind::NoAnswer, "no-answer", -1, "No answer from the chip within 2.0 s"},
                      CCauseCase {"Refused", SimFault::Kind::Status, "refused", 0x0C, "status 0x0C (Command Disallowed)"},
                      CCauseCase {"CutShort", SimFault::Kind::ShortData, "bad-answer", -1, "cut short"},
                      CCauseCase {"AnotherCommand", SimFault::Kind::WrongEcho, "bad-answer", -1, "another command"},
                      CCauseCase {"HangUp", SimFault::Kind::HangUp, "link-lost", -1, "the port went away"}),
    CaseName);

TEST_F(CliJsonTest, APortThatCannotOpenIsTheCauseOpen)
{
    // RunJson goes through RunOnChip, so this test calls RunCli with a port path of its own that
    // was never created.
    const CCliResult result = RunCli({"--json", "--port", Folder().Path("no-such-port"), "read-eeprom", "0", "01"});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    const json object = json::parse(result.out, nullptr, false);
    EXPECT_EQ(object["cause"], "open");
}

TEST_F(CliJsonTest, ASuccessHasNoCause)
{
    const json object = RunJson({"read-eeprom", "0100", "02"}, 0);
    EXPECT_FALSE(object.contains("cause"));
}

} // namespace
