#include "production/ProgramUnit.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "device/CVendorDevice.h"
#include "operator/CProgress.h"
#include "operator/ImmediateStop.h"
#include "procedures/FieldProcedures.h"
#include "procedures/InputChoices.h"
#include "procedures/MismatchText.h"
#include "procedures/ReadEepromBlock.h"
#include "procedures/TableRun.h"
#include "production/CAddressPool.h"
#include "production/CNotedOperator.h"
#include "production/DurableFiles.h"
#include "production/LinkInStep.h"
#include "production/NameTemplate.h"
#include "production/TableDigest.h"
#include "tablefile/DeviceNames.h"
#include "tablefile/HexText.h"
#include "tablefile/TableFile.h"

namespace {

// The first address behind the name, which is how far the read-back must reach when a name is
// written.
constexpr int NAME_END = DEVICE_NAME_ADDRESS + DEVICE_NAME_SIZE;

// The unit's commands, each retried up to the given number of times after a
// time-out or a refusal. A retried write is written whole again and read back,
// since the failed attempt may have stored part of it, or all of it; the read
// back shares the write's retries.
class CUnitCommands {
public:
    CUnitCommands(const CProcedureContext& ctx, CVendorDevice& device, int retries, int& used)
        : m_ctx(ctx), m_device(device), m_retries(retries), m_used(used)
    {
    }

    // True once a command was not sent because the operator asked to stop.
    bool Stopped() const { return m_bStopped; }
    // How many commands went to the chip so far.
    int Sent() const { return m_sent; }
    // Looked at between two commands: once asked, nothing more is sent.
    bool Go()
    {
        m_bStopped = m_bStopped || m_ctx.StopAsked();
        return !m_bStopped;
    }

    bool Read(int address, int n, std::uint8_t* into)
    {
        // A read on its own starts with the full number of retries; one that checks a write gets
        // what the write has left.
        int left = m_retries;
        return Read(address, n, into, left);
    }

    bool Write(int address, int n, const std::uint8_t* bytes)
    {
        // A write that succeeds at the first attempt is not read back here; the comparison at the
        // end of the unit covers it.
        if (WriteOnce(address, n, bytes))
            return true;
        int left = m_retries;
        while (Retry(left)) {
            std::uint8_t back[RETURN_PARAMS_CAPACITY];
            // With two retries, a failed first write may be followed by a good write on the first
            // retry and a failed read-back, which then spends the second retry on reading again.
            // If that read fails or differs, nothing is left and the write fails.
            if (WriteOnce(address, n, bytes) && Read(address, n, back, left) &&
                std::memcmp(back, bytes, static_cast<std::size_t>(n)) == 0)
                return true;
        }
        return false;
    }

private:
    bool Read(int address, int n, std::uint8_t* into, int& left)
    {
        std::uint8_t response[RETURN_PARAMS_CAPACITY];
        bool read = ReadOnce(address, n, response);
        while (!read && Retry(left))
            read = ReadOnce(address, n, response);
        // The data lies READ_DATA_SKIP bytes into the response. The caller's buffer is left
        // untouched when the read fails.
        if (read)
            std::memcpy(into, response + READ_DATA_SKIP, static_cast<std::size_t>(n));
        return read;
    }

    bool ReadOnce(int address, int n, std::uint8_t* response)
    {
        return Send() && m_device.ReadEeprom(static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(n), response);
    }

    bool WriteOnce(int address, int n, const std::uint8_t* bytes)
    {
        return Send() && m_device.WriteEeprom(static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(n), bytes);
    }

    bool Send()
    {
        if (!Go())
            return false;
        ++m_sent;
        return true;
    }

    bool Retry(int& left)
    {
        // A stop request ends the retries without using one up.
        if (left <= 0 || !Go())
            return false;
        --left;
        ++m_used;
        BringLinkInStep(m_device);
        return true;
    }

    const CProcedureContext& m_ctx;
    CVendorDevice& m_device;
    const int m_retries;
    int& m_used;
    bool m_bStopped = false;
    int m_sent = 0;
};

// What the unit must hold at the end: the bytes the table sets, then the
// address and the name over them.
struct CExpectedImage {
    // Both vectors have the same length. Bytes that fill a gap are 0 in bytes and false in set, so
    // they are not mistaken for expected zeros.
    std::vector<std::uint8_t> bytes;
    std::vector<bool> set;

    void Put(int address, const std::uint8_t* data, int n)
    {
        // The image grows only when needed: 4 bytes at 0x20 make an empty image 0x24 bytes long.
        // Bytes put later replace earlier ones, so the calls must follow the order of the writes
        // to the chip.
        const auto end = static_cast<std::size_t>(address + n);
        if (bytes.size() < end) {
            bytes.resize(end, 0);
            set.resize(end, false);
        }
        for (int i = 0; i < n; ++i) {
            bytes[static_cast<std::size_t>(address + i)] = data[i];
            set[static_cast<std::size_t>(address + i)] = true;
        }
    }
};

class CUnitRun {
public:
    CUnitRun(const CProcedureContext& ctx, const CProgramRequest& request, CUnitRecord& record)
        : m_noted(ctx.op), m_ctx{m_noted, ctx.progress, ctx.link, ctx.trace, ctx.interrupt}, m_request(request), m_record(record)
    {
    }

    ProcedureResult Run();

private:
    ProcedureResult Prepare();
    ProcedureResult Program();
    // Ends the unit: its record to the pool and the log, the outcome to the operator.
    ProcedureResult Finish(ProcedureResult result, const char* step, const std::string& message);
    ProcedureResult Fail(ProcedureResult result, const char* step, const std::string& fallback)
    {
        return Finish(result, step, m_noted.TakeLast(fallback));
    }
    // The record an immediate stop leaves while the unit is at step.
    void PrepareImmediateStop(const char* step);
    void EndRecordAs(const char* step, const std::string& message);

    // Must be declared before m_ctx, which is built from it; members are initialised in the order
    // of their declaration. Messages sent through m_ctx.op pass through it, so Fail can put them
    // in the record.
    CNotedOperator m_noted;
    const CProcedureContext m_ctx;
    const CProgramRequest& m_request;
    CUnitRecord& m_record;
    // A steady clock keeps the duration right when the system time is changed during the unit.
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();

    std::string m_table;
    CPoolStatus m_pool;
    // Set once the pool has handed out an address; Finish reports to the pool only then.
    bool m_granted = false;
    CPoolGrant m_grant;
};

ProcedureResult CUnitRun::Run()
{
    m_record = CUnitRecord{};
    m_record.time = UtcTimeText();
    m_record.station = m_request.station;
    m_record.port = m_ctx.link.kind == LINK_UART ? m_ctx.link.port : "usb";
    m_record.version = m_request.version;
    m_record.table = m_request.tablePath;
    if (!IsEepromSizeIndex(m_request.sizeIndex)) {
        m_record = CUnitRecord{};
        return ProcedureResult::Refused;
    }
    m_record.size = EepromSizeName(m_request.sizeIndex);

    std::string error;
    // Without a place for the record nothing is done, so no unit goes unrecorded.
    if (!m_request.logPath.empty() && NamesADevice(m_request.logPath))
        error = m_request.logPath + " names a device of the system, not a file";
    if (!m_request.logPath.empty() && (!error.empty() || !CanAppend(m_request.logPath, error))) {
        m_ctx.op.Error("The record log cannot be written: " + error);
        m_record = CUnitRecord{};
        return ProcedureResult::Refused;
    }
    const ProcedureResult prepared = Prepare();
    if (prepared != ProcedureResult::Done)
        return prepared;
    return Program();
}

// Everything that can refuse the unit, before anything is sent.
ProcedureResult CUnitRun::Prepare()
{
    std::string store(TABLE_TEXT_CAPACITY, '\0');
    std::int32_t count = 0;
    // The digest is of the very bytes parsed: a file replaced meanwhile cannot slip in between.
    std::string bytes;
    if (!ReadTableFile(m_request.tablePath, store.data(), &count, m_ctx.op, nullptr, &bytes))
        return Fail(ProcedureResult::Refused, unit_step::TABLE, "The table file cannot be loaded");
    store.resize(static_cast<std::size_t>(count));
    m_table = std::move(store);
    m_record.tableSha256 = Sha256Hex(bytes);
    std::string error;

    if (m_request.pool) {
        if (!m_request.pool->Status(m_pool, error))
            return Finish(m_ctx.StopAsked() ? ProcedureResult::Interrupted : ProcedureResult::Refused,
                          unit_step::POOL, error);
        if (m_pool.Left() == 0)
            return Finish(ProcedureResult::Refused, unit_step::POOL, "The address pool is exhausted");
        if (!m_request.pool->Accepts({m_request.station, m_record.port}, error))
            return Finish(ProcedureResult::Refused, unit_step::POOL, error);
    }
    if (!m_request.nameTemplate.empty() &&
        !CheckNameTemplate(m_request.nameTemplate, m_request.pool ? m_pool.Size() : 0, error))
        return Finish(ProcedureResult::Refused, unit_step::NAME, error);
    if (m_request.inputsLoaded && !m_request.inputsLoaded()) {
        m_record = CUnitRecord{};
        return ProcedureResult::Refused;
    }

    if (!m_ctx.op.Question("Write the selected file to E2PROM! \nAre you sure?", "Write E2PROM Table"))
        return Finish(ProcedureResult::Declined, unit_step::CONFIRM, "The question was answered No");
    m_noted.TakeLast({});
    return ProcedureResult::Done;
}

ProcedureResult CUnitRun::Program()
{
    // The pairs of the table extent; the lone last character of an odd count has no partner.
    const int n = TableExtent(static_cast<int>(m_table.size()), m_request.sizeIndex) & ~1;
    CExpectedImage expected;
    ForEachTableRun(m_table.data(), n, [&](const CTableRun& run, int) {
        expected.Put(run.address, run.bytes, run.size);
        return true;
    });
    PrepareImmediateStop(unit_step::READ_ADDRESS);
    const int checked = std::max({n / 2, DEVICE_ADDRESS_BYTES, m_request.nameTemplate.empty() ? 0 : NAME_END});
    const int work = n / 2 + DEVICE_ADDRESS_BYTES + DEVICE_NAME_SIZE + checked;
    m_ctx.progress.SetRange(0, work);
    m_ctx.progress.SetPos(0);
    int done = 0;

    const auto device = m_ctx.CreateDevice();
    // Every byte written is read back and compared before the unit passes.
    device->ConfirmRepeatedAnswers(false);
    CUnitCommands commands(m_ctx, *device, m_request.retries, m_record.retries);
    // A command not sent on request ends the unit as interrupted, at the step it had reached.
    const auto failAt = [&](const char* step, const std::string& fallback) {
        if (commands.Stopped())
            return Finish(ProcedureResult::Interrupted, step, "Stopped on request; nothing more was sent");
        return Fail(ProcedureResult::Failed, step, fallback);
    };
    BringLinkInStep(*device);

    std::uint8_t found[DEVICE_ADDRESS_BYTES];
    if (!commands.Read(0, DEVICE_ADDRESS_BYTES, found))
        return failAt(unit_step::READ_ADDRESS, "Read EEPROM fail!");
    m_record.addressBefore = DeviceAddressText(DeviceAddressFromEeprom(found));
    // Without a pool the unit ends with the address the table leaves it.
    for (int i = 0; i < DEVICE_ADDRESS_BYTES && i < static_cast<int>(expected.set.size()); ++i) {
        if (expected.set[static_cast<std::size_t>(i)])
            found[i] = expected.bytes[static_cast<std::size_t>(i)];
    }

    PrepareImmediateStop(unit_step::WRITE_TABLE);
    int failedAt = -1;
    ForEachTableRun(m_table.data(), n, [&](const CTableRun& run, int) {
        if (!commands.Write(run.address, run.size, run.bytes)) {
            failedAt = run.address;
            return false;
        }
        done += run.size;
        m_ctx.progress.SetPos(done);
        return true;
    });
    if (failedAt >= 0)
        return failAt(unit_step::WRITE_TABLE, "Write EEPROM Table Fail! at " + HexAddressText(failedAt));
    done = n / 2;

    DeviceAddress address = DeviceAddressFromEeprom(found);
    if (m_request.pool) {
        std::string error;
        const CPoolClaim claim{m_request.station, m_record.port};
        // No address goes to a unit that will not get it.
        if (!commands.Go())
            return failAt(unit_step::POOL, {});
        if (!m_request.pool->Take(claim, m_grant, error))
            return Finish(m_ctx.StopAsked() ? ProcedureResult::Interrupted : ProcedureResult::Failed, unit_step::POOL,
                          error);
        m_granted = true;
        address = m_grant.address;
        m_record.serial = m_grant.serial;
        // From here on the unit owns this address, whatever happens next; until
        // it is sent, the record says it went unused.
        m_record.addressAfter = DeviceAddressText(address);
        m_record.addressUnused = true;
    }
    // The serial number is known only now: a block lengthened since the check may give a longer name.
    if (!m_request.nameTemplate.empty()) {
        const std::string name = ExpandNameTemplate(m_request.nameTemplate, m_grant.serial, address);
        if (name.size() > static_cast<std::size_t>(DEVICE_NAME_SIZE))
            return Finish(ProcedureResult::Failed, unit_step::NAME,
                          "The name \"" + name + "\" of serial number " + std::to_string(m_grant.serial) + " is " +
                              std::to_string(name.size()) + " bytes; a device name holds " +
                              std::to_string(DEVICE_NAME_SIZE) + ", so nothing more was sent");
    }
    if (m_granted) {
        std::uint8_t bytes[DEVICE_ADDRESS_BYTES];
        DeviceAddressToEeprom(address, bytes);
        const int sentBefore = commands.Sent();
        PrepareImmediateStop(unit_step::WRITE_ADDRESS);
        const bool written = commands.Write(0, DEVICE_ADDRESS_BYTES, bytes);
        m_record.addressUnused = commands.Sent() == sentBefore;
        if (!written)
            return failAt(unit_step::WRITE_ADDRESS, "Write EEPROM Fail!");
        expected.Put(0, bytes, DEVICE_ADDRESS_BYTES);
    }
    done += DEVICE_ADDRESS_BYTES;
    m_ctx.progress.SetPos(done);

    if (!m_request.nameTemplate.empty()) {
        m_record.name = ExpandNameTemplate(m_request.nameTemplate, m_grant.serial, address);
        std::uint8_t bytes[DEVICE_NAME_SIZE] = {};
        std::memcpy(bytes, m_record.name.data(), m_record.name.size());
        PrepareImmediateStop(unit_step::WRITE_NAME);
        if (!commands.Write(DEVICE_NAME_ADDRESS, DEVICE_NAME_SIZE, bytes))
            return failAt(unit_step::WRITE_NAME, "Change device name fail!");
        expected.Put(DEVICE_NAME_ADDRESS, bytes, DEVICE_NAME_SIZE);
    }
    done += DEVICE_NAME_SIZE;
    m_ctx.progress.SetPos(done);

    PrepareImmediateStop(unit_step::VERIFY);
    std::vector<std::uint8_t> chip(static_cast<std::size_t>(checked));
    for (int at = 0; at < checked; at += BULK_READ_CHUNK) {
        const int chunk = std::min(BULK_READ_CHUNK, checked - at);
        if (!commands.Read(at, chunk, chip.data() + at))
            return failAt(unit_step::VERIFY, "Dump table fail!");
        done += chunk;
        m_ctx.progress.SetPos(done);
    }
    m_record.addressAfter = DeviceAddressText(DeviceAddressFromEeprom(chip.data()));
    for (std::size_t i = 0; i < expected.bytes.size(); ++i) {
        if (expected.set[i] && chip[i] != expected.bytes[i]) {
            const std::string text = MismatchText(static_cast<int>(i), expected.bytes[i], chip[i]);
            m_ctx.op.Warning(text);
            return Finish(ProcedureResult::Mismatch, unit_step::VERIFY, text);
        }
    }
    return Finish(ProcedureResult::Done, nullptr, {});
}

void CUnitRun::EndRecordAs(const char* step, const std::string& message)
{
    m_record.ok = false;
    m_record.step = step;
    m_record.message = message;
}

void CUnitRun::PrepareImmediateStop(const char* step)
{
    CUnitRecord stopped = m_record;
    stopped.ok = false;
    stopped.step = step;
    stopped.message = "Interrupted again: ended at once, without waiting for the command on the line";
    stopped.durationMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
    const std::string line = UnitRecordJson(stopped);
    CImmediateStop::Instance().PrepareRecord(m_request.logPath, line + "\n",
                                             m_request.outputAtOnce ? m_request.outputAtOnce(line) : line + "\n");
}

ProcedureResult CUnitRun::Finish(ProcedureResult result, const char* step, const std::string& message)
{
    CImmediateStop::Instance().ForgetRecord();
    m_record.ok = result == ProcedureResult::Done;
    if (!m_record.ok) {
        m_record.step = step;
        m_record.message = message;
    }
    m_record.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                               m_start)
                              .count();

    // What the record says is what the run ends with: a unit whose record
    // could not be kept has failed at that step, and says so everywhere the
    // record can still go.
    std::string error;
    if (m_granted && !m_request.pool->Finish(m_grant, m_record.ok, UnitRecordJson(m_record), error)) {
        const std::string text = "The unit's record could not be stored in the pool: " + error;
        m_ctx.op.Error(text);
        if (m_record.ok) {
            EndRecordAs(unit_step::POOL, text);
            result = ProcedureResult::Failed;
        }
    }
    if (!m_request.logPath.empty() && !AppendDurably(m_request.logPath, UnitRecordJson(m_record) + "\n", error)) {
        const std::string text = "The unit's record could not be written: " + error;
        m_ctx.op.Error(text);
        if (m_record.ok) {
            EndRecordAs(unit_step::LOG, text);
            result = ProcedureResult::Failed;
            // The pool took the record as it stood: it gets the one the run ends with.
            if (m_granted)
                m_request.pool->Finish(m_grant, false, UnitRecordJson(m_record), error);
        }
    }

    if (m_record.ok) {
        std::string text = "Unit programmed OK! \nAddress = " + m_record.addressAfter;
        if (!m_record.name.empty())
            text += "\nName = " + m_record.name;
        m_ctx.op.Plain(text);
    } else if (result != ProcedureResult::Declined && result != ProcedureResult::Interrupted) {
        m_ctx.op.Error("Unit failed at " + m_record.step + ": " + m_record.message);
    }
    return result;
}

} // namespace

ProcedureResult ProgramUnit(const CProcedureContext& ctx, const CProgramRequest& request, CUnitRecord& record)
{
    // A new run for each unit, so no grant, noted message or start time carries over from the one
    // before.
    CUnitRun run(ctx, request, record);
    return run.Run();
}
