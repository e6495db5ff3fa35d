#include "cli/CCommandRunner.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/CTerminalProgress.h"
#include "cli/CTerminalWriter.h"
#include "link/CommandFailure.h"
#include "operator/InterruptSignals.h"
#include "procedures/ControllerInfo.h"
#include "procedures/DumpEeprom.h"
#include "procedures/RestoreDefaults.h"
#include "procedures/TableCut.h"
#include "procedures/TableRun.h"
#include "procedures/VerifyTable.h"
#include "procedures/WriteTable.h"
#include "production/AddressPools.h"
#include "production/CPostgresPool.h"
#include "production/ProgramUnit.h"
#include "tablefile/HexText.h"
#include "tablefile/TableFile.h"

namespace {

// Adds a newline only where one is missing; an empty text becomes a bare newline.
std::string EndedLine(const std::string& text)
{
    if (!text.empty() && text.back() == '\n')
        return text;
    return text + "\n";
}

std::string DifferenceLine(const CTableDifference& difference)
{
    return HexAddressText(difference.start) + "-" + HexAddressText(difference.end) + " file:" + difference.tableText +
           " eeprom:" + BytesToHexText(difference.chip.data(), difference.chip.size()) + "\n";
}

// Addresses stay numbers here, 16 and not "0010", while the text line prints them in hexadecimal.
CJson DifferenceJson(const CTableDifference& difference)
{
    return {{"start", difference.start},
            {"end", difference.end},
            {"table", difference.tableText},
            {"chip", BytesToHexText(difference.chip.data(), difference.chip.size())}};
}

// The procedures measure table work in table characters, two to a byte.
constexpr int TABLE_UNITS_PER_BYTE = 2;

} // namespace

CCommandRunner::CCommandRunner(const CCliOptions& options, const CProcedureContext& ctx, CTerminalWriter& writer,
                               CTerminalProgress& progress, std::function<std::string()> startTrace)
    : m_options(options), m_ctx(ctx), m_writer(writer), m_progress(progress), m_startTrace(std::move(startTrace))
{
}

// A new command that loads a table must be added to loadsTable and call StartTrace itself after
// the load; otherwise a refused table would leave a trace file behind.
CCommandOutcome CCommandRunner::Run()
{
    // A table is an input of its own and loads first; every other command's inputs are in place.
    CCommandOutcome refused;
    const bool loadsTable = m_options.command == CliCommand::Verify || m_options.command == CliCommand::WriteTable ||
                            m_options.command == CliCommand::Program;
    if (!loadsTable && !StartTrace(refused))
        return refused;
    return RunCommand();
}

// A missing callback counts as success. On failure the reason is both written out and put in the
// error field, and the caller must return refused without going on to the chip.
bool CCommandRunner::StartTrace(CCommandOutcome& refused)
{
    const std::string reason = m_startTrace ? m_startTrace() : std::string();
    if (reason.empty())
        return true;
    m_writer.Line(reason);
    refused = {ProcedureResult::Refused, {}, {}};
    refused.fields["error"] = reason;
    return false;
}

CCommandOutcome CCommandRunner::RunCommand()
{
    switch (m_options.command) {
    case CliCommand::ReadEeprom:
        return Read(RangeTarget::Eeprom);
    case CliCommand::ReadMemory:
        return Read(RangeTarget::Memory);
    case CliCommand::WriteEeprom:
        return Write(RangeTarget::Eeprom);
    case CliCommand::WriteMemory:
        return Write(RangeTarget::Memory);
    case CliCommand::ChangeName:
        return Name();
    case CliCommand::Verify:
        return Verify();
    case CliCommand::WriteTable:
        return WriteTableFile();
    case CliCommand::Dump:
        return Dump();
    case CliCommand::RestoreDefaults:
        return Restore();
    case CliCommand::ClearLower3k:
        return Clear();
    case CliCommand::Program:
        return Program();
    case CliCommand::Pool:
        return Pool();
    case CliCommand::PoolCreate:
        return CreatePool();
    case CliCommand::Info:
        return Info();
    case CliCommand::Ports:
    case CliCommand::Report:
        break;
    }
    return {ProcedureResult::Refused, {}, {}};
}

// Data is handed on only after Done, so a read that stopped part way prints no partial bytes.
CCommandOutcome CCommandRunner::Read(RangeTarget target)
{
    CCommandOutcome outcome;
    std::string data;
    outcome.result = ReadRange(m_ctx, target, m_options.address, m_options.length, data);
    if (outcome.result == ProcedureResult::Done) {
        outcome.output = data + "\n";
        outcome.fields["data"] = data;
    }
    return outcome;
}

CProcedureContext CCommandRunner::ReadBackContext(bool readBack) const
{
    CProcedureContext ctx = m_ctx;
    ctx.link.readBackDecides = readBack;
    return ctx;
}

CCommandOutcome CCommandRunner::Write(RangeTarget target)
{
    CCommandOutcome outcome;
    // write-memory has no read-back; the EEPROM's is the default.
    const bool readBack = target == RangeTarget::Eeprom && m_options.bVerify;
    outcome.result = WriteRange(ReadBackContext(readBack), target, m_options.address, m_options.length, m_options.data);
    if (outcome.result == ProcedureResult::Failed)
        outcome.fields["failedAt"] = "write";
    if (outcome.result == ProcedureResult::Done && readBack && !m_ctx.StopAsked()) {
        outcome.result = VerifyRange(m_ctx, target, m_options.address, m_options.length, m_options.data);
        TellReadBack(outcome);
    }
    return outcome;
}

void CCommandRunner::TellReadBack(CCommandOutcome& outcome) const
{
    outcome.fields["verified"] = outcome.result == ProcedureResult::Done;
    if (outcome.result == ProcedureResult::Failed)
        outcome.fields["failedAt"] = "read-back";
    else if (outcome.result == ProcedureResult::Mismatch)
        outcome.fields["failedAt"] = "compare";
}

CCommandOutcome CCommandRunner::Info()
{
    CCommandOutcome outcome;
    CControllerInfo info;
    outcome.result = ReadControllerInfo(m_ctx, info);
    if (outcome.result != ProcedureResult::Done)
        return outcome;
    const auto versionText = [](int version) {
        const std::string name = CoreVersionName(version);
        return (name.empty() ? std::string("unknown") : name) + " (" + std::to_string(version) + ")";
    };
    const std::string company = CompanyName(info.manufacturer);
    char identifier[16];
    std::snprintf(identifier, sizeof identifier, "0x%04X", static_cast<unsigned>(info.manufacturer));
    char revision[16];
    std::snprintf(revision, sizeof revision, "0x%04X", static_cast<unsigned>(info.hciRevision));
    char subversion[16];
    std::snprintf(subversion, sizeof subversion, "0x%04X", static_cast<unsigned>(info.lmpSubversion));
    const std::string address = LsbFirstAddressText(info.address);
    outcome.output = "HCI version     " + versionText(info.hciVersion) + ", revision " + revision + "\n" +
                     "LMP version     " + versionText(info.lmpVersion) + ", subversion " + subversion + "\n" +
                     "Manufacturer    " + identifier + (company.empty() ? "" : " " + company) + "\n" +
                     "Device address  " + address + "\n";
    outcome.fields["hciVersion"] = info.hciVersion;
    outcome.fields["hciVersionName"] = CoreVersionName(info.hciVersion);
    outcome.fields["hciRevision"] = info.hciRevision;
    outcome.fields["lmpVersion"] = info.lmpVersion;
    outcome.fields["lmpVersionName"] = CoreVersionName(info.lmpVersion);
    outcome.fields["lmpSubversion"] = info.lmpSubversion;
    outcome.fields["manufacturer"] = info.manufacturer;
    outcome.fields["manufacturerName"] = company;
    outcome.fields["deviceAddress"] = address;
    return outcome;
}

CCommandOutcome CCommandRunner::Name()
{
    return {ChangeName(m_ctx, m_options.name), {}, {}};
}

bool CCommandRunner::LoadTable(std::string& table)
{
    std::string store(TABLE_TEXT_CAPACITY, '\0');
    std::int32_t count = 0;
    CTableFileError where;
    if (!ReadTableFile(m_options.path, store.data(), &count, m_ctx.op, &where)) {
        // Below the window's own boxes: where on the command line's table it failed.
        const std::string line = TableErrorLine(m_options.path, where);
        if (!line.empty())
            m_writer.Line(line);
        return false;
    }
    store.resize(static_cast<std::size_t>(count));
    table = std::move(store);
    return true;
}

CCommandOutcome CCommandRunner::Verify()
{
    std::string table;
    CCommandOutcome outcome;
    if (!LoadTable(table))
        return {ProcedureResult::Refused, {}, {}};
    if (!StartTrace(outcome))
        return outcome;
    CVerifyOutcome verify;
    std::vector<CTableDifference> differences;
    const int count = static_cast<int>(table.size());
    m_progress.NameWork("verify", 1);
    outcome.result = m_options.bAll
                         ? VerifyTableAll(m_ctx, table.data(), count, m_options.sizeIndex, verify, differences)
                         : VerifyTable(m_ctx, table.data(), count, m_options.sizeIndex, verify);
    if (outcome.result == ProcedureResult::Refused || outcome.result == ProcedureResult::Interrupted)
        return outcome;

    CJson listed = CJson::array();
    for (const auto& difference : differences) {
        outcome.output += DifferenceLine(difference);
        listed.push_back(DifferenceJson(difference));
    }
    outcome.output += EndedLine(verify.resultText);
    outcome.fields["verdict"] = verify.verdict == VERDICT_PASS ? "Pass" : "Fail";
    outcome.fields["result"] = verify.resultText;
    if (verify.verdict == VERDICT_PASS)
        outcome.fields["deviceAddress"] = verify.deviceAddress;
    if (verify.mismatchAddress >= 0) {
        const std::uint8_t chip[1] = {verify.chipByte};
        outcome.fields["mismatch"] = {{"address", verify.mismatchAddress},
                                      {"table", std::string(verify.tableChars, 2)},
                                      {"chip", BytesToHexText(chip, 1)}};
    }
    if (m_options.bAll)
        outcome.fields["differences"] = std::move(listed);
    AddLeftOut(outcome, count);
    return outcome;
}

CCommandOutcome CCommandRunner::WriteTableFile()
{
    std::string table;
    CCommandOutcome outcome;
    if (!LoadTable(table))
        return {ProcedureResult::Refused, {}, {}};
    if (!StartTrace(outcome))
        return outcome;
    int written = 0;
    m_progress.NameWork("write table", TABLE_UNITS_PER_BYTE);
    outcome.result = WriteTable(ReadBackContext(m_options.bVerify), table, m_options.sizeIndex, nullptr, &written);
    if (outcome.result == ProcedureResult::Refused)
        return outcome;
    if (outcome.result == ProcedureResult::Failed)
        outcome.fields["failedAt"] = "write";
    outcome.fields["written"] = written;
    AddLeftOut(outcome, static_cast<int>(table.size()));
    if (m_ctx.StopAsked()) {
        TellWrittenRanges(outcome, table, written);
        return outcome;
    }
    if (outcome.result != ProcedureResult::Done || !m_options.bVerify)
        return outcome;

    std::string resultText;
    m_progress.NameWork("verify", TABLE_UNITS_PER_BYTE);
    outcome.result = VerifyWrittenTable(m_ctx, table, m_options.sizeIndex, resultText);
    TellReadBack(outcome);
    if (!resultText.empty())
        outcome.fields["result"] = resultText;
    // A difference was shown as a warning; a failed read back has no box of its own.
    if (outcome.result == ProcedureResult::Failed)
        m_writer.Line(resultText);
    return outcome;
}

CCommandOutcome CCommandRunner::Dump()
{
    // The window's file dialog hands over a full path, and its success box shows it.
    // absolute first: a name that does not exist yet has nothing to be made canonical from.
    std::error_code error;
    const std::filesystem::path full =
        std::filesystem::weakly_canonical(std::filesystem::absolute(m_options.path, error), error);
    // The path falls back to the text as typed when it cannot be resolved. An empty one is also
    // passed on unchanged, because making it absolute could yield the current directory.
    const std::string path = error || m_options.path.empty() ? m_options.path : full.string();
    CCommandOutcome outcome;
    m_progress.NameWork("dump " + EepromSizeName(m_options.sizeIndex), 1);
    outcome.result = DumpEepromToFile(m_ctx, path, m_options.sizeIndex);
    if (outcome.result == ProcedureResult::Done)
        outcome.fields["path"] = path;
    return outcome;
}

// The runs are written in table order, so the first bytes written bytes of
// them are what reached the chip; neighbouring runs are told as one range.
void CCommandRunner::TellWrittenRanges(CCommandOutcome& outcome, const std::string& table, int written) const
{
    std::vector<std::pair<int, int>> ranges;
    int left = written;
    const int n = TableExtent(static_cast<int>(table.size()), m_options.sizeIndex) & ~1;
    ForEachTableRun(table.data(), n, [&](const CTableRun& run, int) {
        if (left <= 0)
            return false;
        const int size = std::min(left, run.size);
        if (!ranges.empty() && ranges.back().second + 1 == run.address)
            ranges.back().second = run.address + size - 1;
        else
            ranges.emplace_back(run.address, run.address + size - 1);
        left -= size;
        return true;
    });
    CJson listed = CJson::array();
    std::string text;
    for (const auto& [first, last] : ranges) {
        listed.push_back({{"start", first}, {"end", last}});
        text += (text.empty() ? "" : ", ") + HexAddressText(first) + "-" + HexAddressText(last);
    }
    outcome.fields["writtenRanges"] = std::move(listed);
    outcome.done = ranges.empty() ? "Nothing of the table was written."
                                  : "Written so far: " + text + " (" + std::to_string(written) + " bytes).";
}

// count is in table characters, not bytes. The field is added only when the command ran to its
// end, with or without a mismatch, and is absent when nothing was left out.
void CCommandRunner::AddLeftOut(CCommandOutcome& outcome, int count) const
{
    if (outcome.result == ProcedureResult::Done || outcome.result == ProcedureResult::Mismatch) {
        const int leftOut = TableBytesLeftOut(count, m_options.sizeIndex);
        if (leftOut > 0)
            outcome.fields["leftOut"] = leftOut;
    }
}

CCommandOutcome CCommandRunner::Restore()
{
    CCommandOutcome outcome;
    const bool withThirdStep = m_options.restoreBytes == 1024;
    m_progress.NameWork("restore " + std::to_string(m_options.restoreBytes), 0);
    outcome.result = BackDefault(m_ctx, withThirdStep);
    if (outcome.result != ProcedureResult::Failed)
        return outcome;

    // The window tells how far a restore went by its bar alone; here the step is named.
    const int steps = withThirdStep ? 3 : 2;
    const int span = m_progress.High() - m_progress.Low();
    const int done = span > 0 ? (m_progress.Pos() - m_progress.Low()) * steps / span : 0;
    const int failedStep = done + 1;
    m_writer.Line("Back default failed at step " + std::to_string(failedStep) + " of " + std::to_string(steps));
    if (m_ctx.failure && m_ctx.failure->Failed())
        m_writer.Line(FailureText(*m_ctx.failure));
    outcome.fields["failedStep"] = failedStep;
    return outcome;
}

CCommandOutcome CCommandRunner::Clear()
{
    m_progress.NameWork("clear lower 3K", 1);
    return {ClearLower3k(m_ctx, nullptr), {}, {}};
}

CCommandOutcome CCommandRunner::Program()
{
    std::unique_ptr<CAddressPool> pool;
    if (!m_options.poolPath.empty())
        pool = OpenAddressPool(m_options.poolPath, PoolLockWait());
    CCommandOutcome traceRefused;
    bool traceFailed = false;
    const CProgramRequest request{m_options.tablePath, m_options.sizeIndex, pool.get(),     m_options.nameTemplate,
                                  m_options.logPath,   m_options.retries,   m_options.station, TALVIK_VERSION,
                                  [this, &traceRefused, &traceFailed] {
                                      traceFailed = !StartTrace(traceRefused);
                                      return !traceFailed;
                                  },
                                  [this](const std::string& line) { return OutputAtOnce(line); }};
    CUnitRecord record;
    CCommandOutcome outcome;
    m_progress.NameWork("program", 1);
    outcome.result = ProgramUnit(m_ctx, request, record);
    if (traceFailed)
        return traceRefused;
    if (outcome.result == ProcedureResult::Interrupted)
        outcome.done = "The unit stopped at " + record.step + (record.serial > 0 ? ", with the address " + record.addressAfter : std::string(", with no address taken")) + "; its record says so.";
    if (!record.time.empty()) {
        const std::string line = UnitRecordJson(record);
        outcome.output = line + "\n";
        outcome.fields["record"] = CJson::parse(line);
    }
    return outcome;
}

CLockWait CCommandRunner::PoolLockWait()
{
    return {[this] { return m_ctx.StopAsked(); },
            [this] { m_ctx.op.Plain("Waiting for the pool's lock, held by another station\u2026"); }};
}

// Built before it is needed: an immediate stop may build nothing.
std::string CCommandRunner::OutputAtOnce(const std::string& line) const
{
    if (!m_options.bJson)
        return line + "\n";
    CJson fields = {{"interrupted", "SIGINT"}, {"exit", InterruptExitStatus(SIGINT)},
                    {"error", "Interrupted again: ended at once"}, {"record", CJson::parse(line)}};
    return OutcomeJson(ProcedureResult::Interrupted, {}, fields).dump() + "\n";
}

CCommandOutcome CCommandRunner::Pool()
{
    CCommandOutcome outcome;
    if (m_options.poolPath.empty()) {
        m_ctx.op.Error("pool needs POOL: a pool file or a PostgreSQL connection URI");
        outcome.result = ProcedureResult::Refused;
        return outcome;
    }
    CPoolStatus status;
    std::string error;
    const auto pool = OpenAddressPool(m_options.poolPath, PoolLockWait());
    if (!pool->Status(status, error)) {
        m_ctx.op.Error(error);
        outcome.result = m_ctx.StopAsked() ? ProcedureResult::Interrupted : ProcedureResult::Failed;
        outcome.fields["error"] = error;
        return outcome;
    }
    const std::string last = status.AnyHanded() ? DeviceAddressText(status.LastHanded()) : "none";
    outcome.output = "left " + std::to_string(status.Left()) + "\nlast-handed " + last + "\n";
    outcome.fields["first"] = DeviceAddressText(status.first);
    outcome.fields["last"] = DeviceAddressText(status.last);
    outcome.fields["left"] = status.Left();
    outcome.fields["handed"] = status.handed;
    outcome.fields["lastHanded"] = status.AnyHanded() ? CJson(last) : CJson(nullptr);
    return outcome;
}

CCommandOutcome CCommandRunner::CreatePool()
{
    CCommandOutcome outcome;
    const auto first = ParseDeviceAddress(m_options.blockFirst);
    const auto last = ParseDeviceAddress(m_options.blockLast);
    std::string error;
    // The kind of pool is checked first, so its message is the one shown when the addresses are
    // wrong as well. Past the error check below, first and last are known to hold values and may
    // be dereferenced.
    if (!CPostgresPool::IsUri(m_options.poolPath))
        error = "pool create takes a PostgreSQL connection URI (postgresql://...); a pool file is written by hand";
    else if (!first || !last)
        error = "--first and --last take addresses written XX:XX:XX:XX:XX:XX";
    if (!error.empty()) {
        m_ctx.op.Error(error);
        outcome.result = ProcedureResult::Refused;
        outcome.fields["error"] = error;
        return outcome;
    }
    CPostgresPool pool(m_options.poolPath);
    if (!pool.Create(*first, *last, error)) {
        m_ctx.op.Error(error);
        outcome.result = ProcedureResult::Failed;
        outcome.fields["error"] = error;
        return outcome;
    }
    // Opens the pool afresh and reports its status, so the output is what the database now holds
    // and has the same form as that of the pool command.
    return Pool();
}
