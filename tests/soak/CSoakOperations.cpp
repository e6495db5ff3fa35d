/*
 * Runs one randomly chosen operation at a time against the simulated chip and judges the outcome
 * by the chip's own stores. An operation snapshots EEPROM and memory, notes which bytes it may
 * change, arms faults, calls the procedure through the shared context, then holds result,
 * messages, progress bar and both stores against what it expects. The snapshots have to come
 * before the call, as they are the record of the old content. Findings go into the outcome's
 * violations and do not stop the run. The chip's command count, the captured messages and the bar
 * are read here but not reset, so they must start fresh for an operation.
 */
#include "tests/soak/CSoakOperations.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "procedures/DumpEeprom.h"
#include "procedures/FieldProcedures.h"
#include "procedures/ReadEepromBlock.h"
#include "procedures/RestoreDefaults.h"
#include "procedures/TableRun.h"
#include "procedures/VerifyTable.h"
#include "procedures/WriteTable.h"
#include "sim/CSimChip.h"
#include "tablefile/DumpFile.h"
#include "tablefile/HexText.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CTempFolder.h"

namespace {

// The weight is a share of the sum of the weights, not a percentage.
struct CKindInfo {
    const char* name;
    int weight;
};

// Indexed by CSoakOperations::Kind, so the rows must stay in the order of that enum. The weights
// add up to 80, which gives read-eeprom 12 of 80 operations, or 15 percent.
const CKindInfo KINDS[CSoakOperations::KIND_COUNT] = {
    {"read-eeprom", 12}, {"read-memory", 8}, {"write-eeprom", 10}, {"write-memory", 8},
    {"change-name", 5},  {"bulk-read", 8},   {"verify-table", 9},  {"write-table", 8},
    {"dump", 6},         {"restore-defaults", 3}, {"clear-lower-3k", 3},
};

// Of every hundred operations this many get faults; of those, one in five gets two.
constexpr int FAULTED_PERCENT = 40;
constexpr int TWO_FAULTS_ONE_IN = 5;
// A fault that makes a long restore step wait its 13 s is let through this rarely.
constexpr int LONG_TIMEOUT_ONE_IN = 10;

constexpr int MAX_FIELD_READ = 0xFF;
constexpr int COMMON_FIELD_LENGTH = 0x80;
constexpr int RESTORE_PART = 512;
constexpr int RESTORE_STEP_SPAN = 100;
constexpr std::uint8_t CLEAR_FILL = 0xFF;
// Holds letters that are not hex digits, so it cannot be mistaken for data that a read delivered.
const char* const UNCHANGED_DATA = "unchanged";
const char* const PREVIOUS_FILE = "a file that a failed dump must leave alone\n";

// The mask keeps the low 16 bits, so a "no difference" position of -1 appears as FFFF in a
// violation text.
std::string Hex4(int value)
{
    return HexAddressText(value & 0xFFFF);
}

// Upper-case digits matter: FirstTableDifference compares them with the table's characters one by
// one. The mask limits the text to two digits, which fit the buffer with their terminator.
std::string Hex2(int value)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value) & 0xFF);
    return text;
}

// Addresses wrap at the end of the store: with 65536 bytes, address 0xFFFF and n = 2 give the last
// byte and then byte 0. The store must not be empty when n is above 0, because its size is the
// divisor.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& store, std::size_t address, std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = store[(address + i) % store.size()];
    return bytes;
}

// The first pair of the first n table characters that does not match the bytes, or -1.
int FirstTableDifference(const std::string& table, const std::vector<std::uint8_t>& bytes, int n)
{
    for (int k = 0; k + 1 < n; k += 2) {
        // A full "**" pair matches whatever the chip holds. A single star falls through to the
        // comparison, where it equals no hex digit and so counts as a difference.
        if (table[k] == '*' && table[k + 1] == '*')
            continue;
        const std::string shown = Hex2(bytes[static_cast<std::size_t>(k / 2)]);
        if (table[k] != shown[0] || table[k + 1] != shown[1])
            return k / 2;
    }
    return -1;
}

} // namespace

// When one run is the start of the other, the result is the length of the shorter one: {1, 2}
// against {1, 2, 3} gives 2. Runs of equal length therefore give an index that is valid in both.
int FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return mismatch.first == a.end() && mismatch.second == b.end() ? -1
                                                                    : static_cast<int>(mismatch.first - a.begin());
}

// Everything but the folder is kept by reference and must outlive this object. The operator and
// the progress must be the ones that ctx reports to, since the checks read them after the
// procedures were called with ctx.
CSoakOperations::CSoakOperations(CSimChip& chip, SoakRandom& random, CFaultPicker& faults,
                                 const CProcedureContext& ctx, CCapturedOperator& op, CCapturedProgress& progress,
                                 std::string folder)
    : m_chip(chip), m_random(random), m_faults(faults), m_ctx(ctx), m_op(op), m_progress(progress),
      m_folder(std::move(folder))
{
}

const char* CSoakOperations::KindName(int kind)
{
    return kind >= 0 && kind < KIND_COUNT ? KINDS[kind].name : "?";
}

// Both ends are included and low must not exceed high. Adding, dropping or reordering a draw
// changes the arguments of the operations after it, even from the same random state.
int CSoakOperations::Uniform(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

std::vector<std::uint8_t> CSoakOperations::RandomBytes(int n)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(Uniform(0, 0xFF));
    return bytes;
}

// Walks the weights with a roll from 0 to 79. A roll of 13 is past read-eeprom's 12, leaves 1, and
// 1 is below read-memory's 8, so read-memory is picked. As the roll stays below the total, the
// walk ends inside the table.
CSoakOutcome CSoakOperations::RunOne()
{
    int total = 0;
    for (const CKindInfo& k : KINDS)
        total += k.weight;
    int roll = Uniform(0, total - 1);
    int kind = 0;
    while (roll >= KINDS[kind].weight) {
        roll -= KINDS[kind].weight;
        ++kind;
    }
    CSoakOutcome outcome;
    // Set before Run, because the operations build their description from outcome.kind.
    outcome.kind = kind;
    Run(kind, outcome);
    return outcome;
}

void CSoakOperations::Run(int kind, CSoakOutcome& outcome)
{
    switch (kind) {
    case READ_EEPROM: return ReadRangeOp(RangeTarget::Eeprom, outcome);
    case READ_MEMORY: return ReadRangeOp(RangeTarget::Memory, outcome);
    case WRITE_EEPROM: return WriteRangeOp(RangeTarget::Eeprom, outcome);
    case WRITE_MEMORY: return WriteRangeOp(RangeTarget::Memory, outcome);
    case CHANGE_NAME: return ChangeNameOp(outcome);
    case BULK_READ: return BulkReadOp(outcome);
    case VERIFY_TABLE: return VerifyTableOp(outcome);
    case WRITE_TABLE: return WriteTableOp(outcome);
    case DUMP: return DumpOp(outcome);
    case RESTORE_DEFAULTS: return RestoreOp(outcome);
    case CLEAR_LOWER_3K: return ClearOp(outcome);
    default: break;
    }
}

// Must run before the procedure is called. An operation without commands gets no fault, which also
// keeps Uniform from being asked for the empty range 0 to -1.
void CSoakOperations::ArmFaults(int commands, int readBytes, CSoakOutcome& outcome, int firstLong)
{
    if (commands <= 0 || Uniform(1, 100) > FAULTED_PERCENT)
        return;
    const int count = OneIn(TWO_FAULTS_ONE_IN) ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        const int index = Uniform(0, commands - 1);
        // With the default firstLong of -1 no command counts as long. RestoreOp passes 1, so
        // command 0 may get a costly fault freely and the later ones seldom.
        const bool longWait = firstLong >= 0 && index >= firstLong;
        const bool allowTimeout = !longWait || OneIn(LONG_TIMEOUT_ONE_IN);
        SimFault fault = m_faults.Pick(index, readBytes);
        // Draws again until the fault costs no time-out. This ends only if the picker has such
        // faults to offer for this index.
        while (!allowTimeout && CFaultPicker::CostsTimeout(fault))
            fault = m_faults.Pick(index, readBytes);
        // Recorded in the outcome as well as armed, so that a violation can be told together with
        // the faults that were in play.
        m_chip.AddFault(fault);
        outcome.faults.push_back(fault);
    }
}

// Both stores are checked whichever one the operation aimed at, so a write that lands in the wrong
// store is found too. The chip's stores are read at the time of the call, which must therefore
// follow the procedure.
void CSoakOperations::CheckStores(const CStoreExpectation& eeprom, const CStoreExpectation& memory, bool succeeded,
                                  CSoakOutcome& outcome) const
{
    for (const auto& [expectation, after] : {std::pair{&eeprom, m_chip.Eeprom()}, std::pair{&memory, m_chip.Memory()}}) {
        const std::string problem = expectation->Check(after, succeeded);
        if (!problem.empty())
            outcome.violations.push_back(problem);
    }
}

void CSoakOperations::CheckReported(const std::string& text, CSoakOutcome& outcome) const
{
    // A failure's box says why below its own first line.
    const auto texts = m_op.Texts();
    // The first line must equal the text exactly; a message without a line break is compared
    // whole. A match anywhere among the captured messages will do, not just in the last one.
    if (std::none_of(texts.begin(), texts.end(),
                     [&](const std::string& shown) { return shown.substr(0, shown.find('\n')) == text; }))
        outcome.violations.push_back("\"" + text + "\" was not reported");
}

// Relies on the chip's command count having been zero when the operation began.
void CSoakOperations::CheckNothingSent(CSoakOutcome& outcome) const
{
    if (m_chip.CommandCount() != 0)
        outcome.violations.push_back("a refused input still sent " + std::to_string(m_chip.CommandCount()) +
                                     " command(s)");
}

// An extent below 2 holds no complete pair of characters. On true the caller must still check the
// stores and then return, because its remaining checks assume a table with bytes.
bool CSoakOperations::CheckEmptyTableRefused(int n, const char* work, CSoakOutcome& outcome) const
{
    if (n >= 2)
        return false;
    if (outcome.result != ProcedureResult::Refused)
        outcome.violations.push_back("a table without bytes was not refused");
    CheckReported(std::string("The EEPROM table holds no bytes: there is nothing to ") + work + "!", outcome);
    CheckNothingSent(outcome);
    return true;
}

void CSoakOperations::ReadRangeOp(RangeTarget target, CSoakOutcome& outcome)
{
    const bool eeprom = target == RangeTarget::Eeprom;
    const int address = Uniform(0, 0xFFFF);
    // One read in ten draws from the full range of a two-digit length, the others stop at 0x80.
    // Length 0 can come up in both cases.
    const int n = OneIn(10) ? Uniform(0, MAX_FIELD_READ) : Uniform(0, COMMON_FIELD_LENGTH);
    outcome.what = std::string(KindName(outcome.kind)) + " " + Hex4(address) + " " + Hex2(n);
    const CStoreExpectation eepromExpect("EEPROM", m_chip.Eeprom());
    const CStoreExpectation memoryExpect("memory", m_chip.Memory());
    ArmFaults(1, n, outcome);

    // A marker in the data field, to show after a failure whether the procedure touched it.
    std::string data = UNCHANGED_DATA;
    outcome.result = ReadRange(m_ctx, target, Hex4(address), Hex2(n), data);
    // Compares with the snapshot and not with the chip's present content, so a read that altered
    // the chip cannot hide its own error.
    const auto& store = eeprom ? eepromExpect.Before() : memoryExpect.Before();
    if (outcome.result == ProcedureResult::Done) {
        const auto chip = Slice(store, static_cast<std::size_t>(address), static_cast<std::size_t>(n));
        if (data != BytesToHexText(chip.data(), chip.size()))
            outcome.violations.push_back("a successful read gave " + data + ", the chip holds " +
                                         BytesToHexText(chip.data(), chip.size()));
    } else {
        CheckReported(eeprom ? "Read EEPROM fail!" : "Read Xmemory fail!", outcome);
        if (data != UNCHANGED_DATA)
            outcome.violations.push_back("a failed read changed the data field to " + data);
    }
    CheckStores(eepromExpect, memoryExpect, outcome.result == ProcedureResult::Done, outcome);
}

void CSoakOperations::WriteRangeOp(RangeTarget target, CSoakOutcome& outcome)
{
    const bool eeprom = target == RangeTarget::Eeprom;
    const int address = Uniform(0, 0xFFFF);
    const int n = Uniform(0, COMMON_FIELD_LENGTH);
    auto bytes = RandomBytes(n);
    std::string text = BytesToHexText(bytes.data(), bytes.size());
    // The bytes have to change along with the text, or the expectation would differ from what is
    // sent. A first byte of A7 becomes 07 while the text goes from "A7..." to "7...".
    if (text.size() > static_cast<std::size_t>(HEX_DATA_CHARS)) {
        // 128 bytes as the field holds them: 255 digits, the leading zero left out.
        bytes[0] &= 0x0F;
        text.erase(0, 1);
    }
    // Now and then a data field that does not match its length: two digits
    // short, since an odd count would gain a leading zero and match.
    const bool mismatched = !text.empty() && OneIn(20);
    if (mismatched)
        text.resize(text.size() - 2);
    outcome.what = std::string(KindName(outcome.kind)) + " " + Hex4(address) + " " + Hex2(n) +
                   (mismatched ? " (data one byte short)" : "");
    CStoreExpectation eepromExpect("EEPROM", m_chip.Eeprom());
    CStoreExpectation memoryExpect("memory", m_chip.Memory());
    // A mismatched field adds no expected bytes, as the write is to be refused and the stores left
    // as they were.
    if (!mismatched)
        (eeprom ? eepromExpect : memoryExpect).Expect(static_cast<std::size_t>(address), bytes);
    ArmFaults(1, 0, outcome);

    outcome.result = WriteRange(m_ctx, target, Hex4(address), Hex2(n), text);
    // Tested before the result, so that a mismatched write that ends as Done or Failed is reported
    // for not being refused.
    if (mismatched) {
        if (outcome.result != ProcedureResult::Refused)
            outcome.violations.push_back("a data field one byte short was not refused");
        CheckReported("Length and Data are not match!", outcome);
        CheckNothingSent(outcome);
    } else if (outcome.result == ProcedureResult::Done) {
        CheckReported(eeprom ? "Write EEPROM OK!" : "Write Xmemory OK!", outcome);
    } else {
        CheckReported(eeprom ? "Write EEPROM Fail!" : "Write Xmemory Fail!", outcome);
    }
    CheckStores(eepromExpect, memoryExpect, outcome.result == ProcedureResult::Done, outcome);
}

void CSoakOperations::ChangeNameOp(CSoakOutcome& outcome)
{
    // sizeof counts the terminator too, so the last usable index is sizeof LETTERS - 2; with - 1 a
    // zero byte could get into a name.
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -_";
    std::string name;
    for (int n = OneIn(15) ? 0 : Uniform(1, DEVICE_NAME_SIZE); n > 0; --n)
        name.push_back(LETTERS[Uniform(0, static_cast<int>(sizeof LETTERS) - 2)]);
    outcome.what = std::string(KindName(outcome.kind)) + " \"" + name + "\"";
    CStoreExpectation eepromExpect("EEPROM", m_chip.Eeprom());
    const CStoreExpectation memoryExpect("memory", m_chip.Memory());
    // The expectation covers the whole name field, filled up with zeros. A short name that left
    // the tail of a longer old one behind would be reported.
    std::vector<std::uint8_t> bytes(DEVICE_NAME_SIZE, 0);
    std::copy(name.begin(), name.end(), bytes.begin());
    // An empty name is to be refused, so no byte is expected to change.
    if (!name.empty())
        eepromExpect.Expect(DEVICE_NAME_ADDRESS, bytes);
    ArmFaults(1, 0, outcome);

    outcome.result = ChangeName(m_ctx, name);
    if (name.empty()) {
        if (outcome.result != ProcedureResult::Refused)
            outcome.violations.push_back("an empty name was not refused");
        CheckReported("Please input the device name", outcome);
        CheckNothingSent(outcome);
    } else {
        CheckReported(outcome.result == ProcedureResult::Done ? "Change device name OK!" : "Change device name fail!",
                      outcome);
    }
    CheckStores(eepromExpect, memoryExpect, outcome.result == ProcedureResult::Done, outcome);
}

void CSoakOperations::BulkReadOp(CSoakOutcome& outcome)
{
    const int n = OneIn(30) ? Uniform(0, 65536) : Uniform(0, 8192);
    outcome.what = std::string(KindName(outcome.kind)) + " " + std::to_string(n) + " bytes";
    const CStoreExpectation eepromExpect("EEPROM", m_chip.Eeprom());
    const CStoreExpectation memoryExpect("memory", m_chip.Memory());
    // Rounds up to whole chunks, as the last one may be partly filled. A length of 0 gives 0
    // commands and so no faults.
    ArmFaults((n + BULK_READ_CHUNK - 1) / BULK_READ_CHUNK, BULK_READ_CHUNK, outcome);

    std::vector<std::uint8_t> read(static_cast<std::size_t>(n), 0);
    const bool ok = ReadEepromBlock(m_ctx, read.data(), n);
    outcome.result = ok ? ProcedureResult::Done : ProcedureResult::Failed;
    // After a failure the chunks before it are in place and the bar says how far it got.
    const int good = ok ? n : m_progress.Pos();
    if (!ok && good >= n)
        outcome.violations.push_back("a failed bulk read moved the bar to its end");
    // The clamp keeps a bar position outside 0 to n from reaching past the buffer.
    const std::size_t checked = static_cast<std::size_t>(std::clamp(good, 0, n));
    const std::vector<std::uint8_t> got(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(checked));
    // Both sides have the same length, so a position of 0 or more is a valid index for the two
    // bytes in the message.
    const int at = FirstDifference(got, Slice(eepromExpect.Before(), 0, checked));
    if (at >= 0)
        outcome.violations.push_back("bulk read byte 0x" + Hex4(at) + " is " + Hex2(got[at]) + ", the chip holds " +
                                     Hex2(eepromExpect.Before()[at]));
    CheckStores(eepromExpect, memoryExpect, ok, outcome);
}

// Builds a table from the chip's own bytes and then spoils some of it, so that passes and
// mismatches both occur. The caller works out the true answer with FirstTableDifference, so the
// changes made here need not be noted. count is in characters, two for a byte.
std::string CSoakOperations::RandomSizedTable(int sizeIndex, const std::vector<std::uint8_t>& eeprom, int& count)
{
    const int size = EepromSizeBytes(sizeIndex);
    // A quarter of the tables are drawn from 0 to size bytes, a quarter are longer than the size
    // by up to the size again, and half fit exactly. The EEPROM copy must therefore hold twice the
    // chosen size.
    const int bytes = OneIn(4) ? Uniform(0, size) : OneIn(3) ? size + Uniform(1, size) : size;
    std::string table = BytesToHexText(eeprom.data(), static_cast<std::size_t>(bytes));
    for (int k = 0; k < bytes * 2; k += 2) {
        if (OneIn(25))
            table[k] = table[k + 1] = '*';
    }
    if (bytes > 0 && OneIn(10))
        table[2 * Uniform(0, bytes - 1) + 1] = '*'; // a lone "*" never matches
    // The first digit is replaced by a different one, so a normal pair no longer matches: "A7"
    // becomes "50" and "37" becomes "A0". The second digit is set as well so that no single star
    // stays behind. A former "**" becomes "A0", which can still match a chip byte of A0.
    if (bytes > 0 && OneIn(3)) {
        const int k = 2 * Uniform(0, bytes - 1);
        table[k] = table[k] == 'A' ? '5' : 'A';
        table[k + 1] = '0';
    }
    count = bytes * 2;
    return table;
}

void CSoakOperations::VerifyTableOp(CSoakOutcome& outcome)
{
    const int sizeIndex = Uniform(0, 3);
    const CStoreExpectation eepromExpect("EEPROM", m_chip.Eeprom());
    const CStoreExpectation memoryExpect("memory", m_chip.Memory());
    int count = 0;
    const std::string table = RandomSizedTable(sizeIndex, eepromExpect.Before(), count);
    // Arming and comparing both go by this extent and not by count, so a spoiled pair behind it
    // has no effect on the expected answer.
    const int n = TableExtent(count, sizeIndex);
    outcome.what = std::string(KindName(outcome.kind)) + " of " + std::to_string(count) + " characters, size " +
                   std::to_string(EepromSizeBytes(sizeIndex) / 1024) + "K";
    ArmFaults((n / 2 + BULK_READ_CHUNK - 1) / BULK_READ_CHUNK, BULK_READ_CHUNK, outcome);

    CVerifyOutcome verify;
    outcome.result = VerifyTable(m_ctx, table.data(), count, sizeIndex, verify);
    if (CheckEmptyTableRefused(n, "verify", outcome)) {
        CheckStores(eepromExpect, memoryExpect, false, outcome);
        return;
    }
    // The independent answer, taken from the snapshot: -1 for a match, otherwise the byte at which
    // the procedure should have stopped.
    const int difference = FirstTableDifference(table, eepromExpect.Before(), n);
    switch (outcome.result) {
    case ProcedureResult::Done:
        if (verify.verdict != VERDICT_PASS)
            outcome.violations.push_back("a matched verification did not say Pass");
        if (difference >= 0)
            outcome.violations.push_back("verification said Pass, yet byte 0x" + Hex4(difference) + " differs");
        break;
    case ProcedureResult::Mismatch:
        if (verify.verdict != VERDICT_FAIL)
            outcome.violations.push_back("a difference did not say Fail");
        // This also covers a mismatch reported for a table that matches: difference is then -1,
        // and the message shows it as FFFF.
        if (verify.mismatchAddress != difference)
            outcome.violations.push_back("verification named byte 0x" + Hex4(verify.mismatchAddress) +
                                         ", the first difference is at 0x" + Hex4(difference));
        break;
    // A result that is neither a match nor a mismatch must still show Fail, with the read failure
    // as the first line of its text.
    default:
        if (verify.verdict != VERDICT_FAIL ||
            verify.resultText.substr(0, verify.resultText.find('\n')) != "Dump table fail!")
            outcome.violations.push_back("a failed read was shown as \"" + verify.resultText + "\"");
        break;
    }
    CheckStores(eepromExpect, memoryExpect, true, outcome);
}

void CSoakOperations::WriteTableOp(CSoakOutcome& outcome)
{
    const int sizeIndex = Uniform(0, 2);
    // Up to a quarter more than the size, so that some tables run past the extent. The bytes
    // behind it get no expectation, and a write there would be reported.
    const int bytes = Uniform(0, EepromSizeBytes(sizeIndex) + EepromSizeBytes(sizeIndex) / 4);
    std::string table;
    for (const std::uint8_t b : RandomBytes(bytes)) {
        std::string pair = Hex2(b);
        if (OneIn(12))
            pair = "**";
        else if (OneIn(50))
            pair[0] = '*';
        else if (OneIn(50))
            pair[1] = '*';
        table += pair;
    }
    const int n = TableExtent(static_cast<int>(table.size()), sizeIndex);
    outcome.what = std::string(KindName(outcome.kind)) + " of " + std::to_string(table.size()) + " characters, size " +
                   std::to_string(EepromSizeBytes(sizeIndex) / 1024) + "K";
    CStoreExpectation eepromExpect("EEPROM", m_chip.Eeprom());
    const CStoreExpectation memoryExpect("memory", m_chip.Memory());
    // One entry for each byte within the extent, with -1 for a byte the table leaves alone. Plain
    // int makes room for that value beside 0 to 255.
    std::vector<int> wanted(static_cast<std::size_t>(n / 2), -1);
    for (int k = 0; k < n; k += 2) {
        // A star in first place skips the byte whatever follows, while a star in second place
        // counts as digit 0. So "**" and "*7" write nothing, "3*" writes 30 and "3F" writes 3F.
        if (table[k] == '*')
            continue;
        const int low = table[k + 1] == '*' ? 0 : HexDigitValue(table[k + 1]);
        wanted[static_cast<std::size_t>(k / 2)] = (HexDigitValue(table[k]) << 4) | low;
        eepromExpect.Expect(static_cast<std::size_t>(k / 2), static_cast<std::uint8_t>(wanted[k / 2]));
    }
    int commands = 0;
    // Counts the table's runs, one command for each, so that faults land on commands that will be
    // sent. The callback returns true on every call, as commands is at least 1 by then.
    ForEachTableRun(table.data(), n, [&](const CTableRun&, int) { return ++commands > 0; });
    ArmFaults(commands, 0, outcome);

    // Half the writes are read back, as --verify and a production unit do:
    // then unconfirmed, and only the read-back may tell of success.
    CProcedureContext ctx = m_ctx;
    // Set on a local copy, so the choice does not carry over to later operations through the
    // shared context.
    ctx.link.readBackDecides = OneIn(2);
    if (ctx.link.readBackDecides)
        outcome.what += ", read back";
    int written = 0;
    outcome.result = WriteTable(ctx, table, sizeIndex, nullptr, &written);
    if (CheckEmptyTableRefused(n, "write", outcome)) {
        CheckStores(eepromExpect, memoryExpect, false, outcome);
        return;
    }
    // The read-back's result replaces that of the write, and the stores are judged by it. This
    // path returns before the check for "Write Table OK!", since the write alone does not settle
    // success here.
    if (outcome.result == ProcedureResult::Done && ctx.link.readBackDecides) {
        std::string resultText;
        outcome.result = VerifyWrittenTable(ctx, table, sizeIndex, resultText);
        // rfind with position 0 tests whether the text starts with the words; what follows them is
        // left open.
        if (outcome.result == ProcedureResult::Mismatch && resultText.rfind("Verify Fail!", 0) != 0)
            outcome.violations.push_back("a failed read-back said \"" + resultText + "\"");
        CheckStores(eepromExpect, memoryExpect, outcome.result == ProcedureResult::Done, outcome);
        return;
    }
    if (outcome.result == ProcedureResult::Done) {
        CheckReported("Write Table OK!", outcome);
    } else {
        CheckReported("Write EEPROM Table Fail!", outcome);
        // The runs before the failed one are in the chip.
        const auto after = m_chip.Eeprom(0, static_cast<std::size_t>(n / 2));
        // The bar counts table characters here, so half its position is the number of bytes that
        // must be in place: position 64 means bytes 0 to 31.
        const int done = std::clamp(m_progress.Pos() / 2, 0, n / 2);
        for (int i = 0; i < done; ++i) {
            // Skipped bytes are passed over, and the first wrong one ends the loop, so one bad run
            // gives one violation.
            if (wanted[i] >= 0 && after[i] != wanted[i]) {
                outcome.violations.push_back("byte 0x" + Hex4(i) + " before the failed run is " + Hex2(after[i]) +
                                             ", the table says " + Hex2(wanted[i]));
                break;
            }
        }
    }
    CheckStores(eepromExpect, memoryExpect, outcome.result == ProcedureResult::Done, outcome);
}

void CSoakOperations::DumpOp(CSoakOutcome& outcome)
{
    const int sizeIndex = OneIn(25) ? 6 : Uniform(0, 3);
    const int size = EepromSizeBytes(sizeIndex);
    // The counter gives each dump of this object its own file name.
    const std::string path = m_folder + "/dump-" + std::to_string(++m_nDumps) + ".txt";
    // The temporary stream is closed at the end of this statement, before the dump opens the path.
    // Binary mode keeps the line break as written, so the later comparison can be exact.
    std::ofstream(path, std::ios::binary) << PREVIOUS_FILE;
    outcome.what = std::string(KindName(outcome.kind)) + " " + std::to_string(size / 1024) + "K";
    const CStoreExpectation eepromExpect("EEPROM", m_chip.Eeprom());
    const CStoreExpectation memoryExpect("memory", m_chip.Memory());
    // Divides without rounding up, unlike the bulk read, so it counts whole chunks of the size.
    ArmFaults(size / BULK_READ_CHUNK, BULK_READ_CHUNK, outcome);

    outcome.result = DumpEepromToFile(m_ctx, path, sizeIndex);
    const std::string content = ReadWholeFile(path);
    if (outcome.result == ProcedureResult::Done) {
        CheckReported(path + " is saved successfully!", outcome);
        if (content != FormatDumpListing(eepromExpect.Before().data(), size))
            outcome.violations.push_back("the dump file does not list the chip's EEPROM");
    } else {
        CheckReported("Dump eeprom fail!", outcome);
        // A dump that fails must leave the earlier file byte for byte as it was, neither emptied
        // nor partly overwritten.
        if (content != PREVIOUS_FILE)
            outcome.violations.push_back("a failed dump changed the file");
    }
    std::error_code ignored;
    // The overload with an error code does not throw when the file cannot be removed, so cleaning
    // up cannot end the soak.
    std::filesystem::remove(path, ignored);
    CheckStores(eepromExpect, memoryExpect, true, outcome);
}

void CSoakOperations::RestoreOp(CSoakOutcome& outcome)
{
    const bool withThirdStep = OneIn(2);
    const int steps = withThirdStep ? 3 : 2;
    outcome.what = std::string(KindName(outcome.kind)) + (withThirdStep ? " 1024" : " 512");
    CStoreExpectation eepromExpect("EEPROM", m_chip.Eeprom());
    const CStoreExpectation memoryExpect("memory", m_chip.Memory());
    const auto image = CSimChip::DefaultImage();
    // The steps after the first account for 512 bytes each: two steps restore bytes 0 to 511,
    // three restore 0 to 1023.
    eepromExpect.Expect(0, std::vector<std::uint8_t>(image.begin(), image.begin() + (steps - 1) * RESTORE_PART));
    // Command 0 has the ordinary time-out; from command 1 on a costly fault would mean the long
    // wait.
    ArmFaults(steps, 0, outcome, 1);

    outcome.result = BackDefault(m_ctx, withThirdStep);
    // A step is worth 100 on the bar, so the range ends at 200 or 300. Its end is checked whatever
    // the result, but a full bar is required on success and forbidden otherwise.
    const int end = steps * RESTORE_STEP_SPAN;
    if (m_progress.High() != end)
        outcome.violations.push_back("the restore bar's range ends at " + std::to_string(m_progress.High()));
    if (outcome.result == ProcedureResult::Done && m_progress.Pos() != end)
        outcome.violations.push_back("a restore that succeeded left the bar at " + std::to_string(m_progress.Pos()));
    if (outcome.result != ProcedureResult::Done && m_progress.Pos() >= end)
        outcome.violations.push_back("a restore that failed shows a full bar");
    CheckStores(eepromExpect, memoryExpect, outcome.result == ProcedureResult::Done, outcome);
}

void CSoakOperations::ClearOp(CSoakOutcome& outcome)
{
    outcome.what = KindName(outcome.kind);
    CStoreExpectation eepromExpect("EEPROM", m_chip.Eeprom());
    const CStoreExpectation memoryExpect("memory", m_chip.Memory());
    // The end address itself is not part of the cleared range, so its byte must keep its old
    // value.
    eepromExpect.Expect(CLEAR_FIRST_ADDRESS,
                        std::vector<std::uint8_t>(CLEAR_END_ADDRESS - CLEAR_FIRST_ADDRESS, CLEAR_FILL));
    // One command more than there are chunks to clear, so faults can hit that one as well.
    ArmFaults(1 + (CLEAR_END_ADDRESS - CLEAR_FIRST_ADDRESS) / CLEAR_CHUNK, 0, outcome);

    outcome.result = ClearLower3k(m_ctx, nullptr);
    if (outcome.result == ProcedureResult::Done) {
        CheckReported("Clear lower 3K EEPROM OK!", outcome);
    } else {
        CheckReported("Clear EEPROM Fail!", outcome);
        // The bar holds an address here, not a count. Clamping it keeps the length below from
        // turning negative if the failure came before the first chunk; the range is then empty and
        // passes. The int{} casts give std::clamp three arguments of one type.
        const int reached = std::clamp(m_progress.Pos(), int{CLEAR_FIRST_ADDRESS}, int{CLEAR_END_ADDRESS});
        const auto cleared = m_chip.Eeprom(CLEAR_FIRST_ADDRESS, static_cast<std::size_t>(reached - CLEAR_FIRST_ADDRESS));
        if (std::any_of(cleared.begin(), cleared.end(), [](std::uint8_t b) { return b != CLEAR_FILL; }))
            outcome.violations.push_back("a chunk before the failed one is not cleared");
    }
    CheckStores(eepromExpect, memoryExpect, outcome.result == ProcedureResult::Done, outcome);
}
