#include "app/model/CDialogModel.h"

#include <cctype>
#include <cstdlib>

#include "app/model/ControlIds.h"
#include "link/CBtsnoopTrace.h"
#include "operator/COperator.h"
#include "operator/CProgress.h"
#include "procedures/DumpEeprom.h"
#include "procedures/FieldProcedures.h"
#include "procedures/ReadEepromBlock.h"
#include "procedures/RestoreDefaults.h"
#include "procedures/VerifyTable.h"
#include "procedures/WriteTable.h"
#include "version/VersionText.h"

namespace {

// The speed as the C library reads it from the first maxChars characters.
std::int32_t ReadBaud(const std::string& text, std::size_t maxChars)
{
    return std::atoi(text.substr(0, maxChars).c_str());
}

constexpr std::size_t SHOWN_SPEED_CHARS = 6;
constexpr std::size_t SELECTED_SPEED_CHARS = 7;

// One byte per character of UTF-8 text; what Latin-1 cannot hold becomes "?"
// (twice for a character beyond the 16-bit range, as its UTF-16 form has two units).
std::string Latin1(const std::string& utf8)
{
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (c < 0x100)
            bytes += static_cast<char>(c);
        else
            bytes.append(c >= 0x10000 ? 2 : 1, '?');
        i += static_cast<std::size_t>(length);
    }
    return bytes;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

const CControlState NO_CONTROL;

} // namespace

// What one write works on, taken when the button was pressed.
struct CDialogModel::CTableWriteJob {
    CProcedureContext ctx;
    std::string table;      // a copy: a load meanwhile changes nothing here
    int sizeIndex = 0;
    bool confirmed = false; // set by the worker, read after it has ended
};

CDialogModel::CDialogModel(CDialogView& view, COperator& op, CProgress& progress, const CPortSource& ports)
    : m_view(view), m_op(op), m_progress(progress), m_ports(ports)
{
    // The controls as the window template makes them, before initialisation.
    for (const CControlInfo& info : DialogControls()) {
        if (info.id == 0)
            continue;
        CControlState& state = m_controls[info.id];
        state.enabled = !(info.style & STYLE_DISABLED);
        state.entries = info.entries;
        if (info.kind == ControlKind::PushButton || info.kind == ControlKind::RadioButton)
            state.text = info.caption;
    }
}

CDialogModel::~CDialogModel()
{
    for (std::thread& worker : m_workers)
        worker.join();
}

void CDialogModel::OnInitDialog()
{
    SetEnabled(IDC_VERIFY, false);
    FillPortList();
    int com1 = -1;
    for (std::size_t i = 0; i < m_portEntries.size() && com1 < 0; ++i) {
        if (EqualIgnoringCase(m_portEntries[i].name, "COM1"))
            com1 = static_cast<int>(i);
    }
    if (!m_portEntries.empty())
        SetSelection(IDC_COMBO_PORT, com1 >= 0 ? com1 : 0);
    SetSelection(IDC_COMBO_BAUD, FindControl(IDC_COMBO_BAUD)->selection);
    OnUart();
    SetVerdict(VERDICT_NONE);
    m_progress.SetPos(0);
    m_progress.SetRange(0, FindControl(IDC_PROGRESS)->limit);
    // The fields' limits and texts; the data fields keep no limit and stay empty.
    for (const CControlInfo& info : DialogControls()) {
        if (info.kind != ControlKind::TextField || info.limit == 0)
            continue;
        Mutable(info.id).limit = info.limit;
        SetText(info.id, info.caption);
    }
    SetSelection(IDC_COMBO_E2PROM_SIZE, FindControl(IDC_COMBO_E2PROM_SIZE)->selection);
}

const CControlState& CDialogModel::State(int id) const
{
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? NO_CONTROL : found->second;
}

CControlState& CDialogModel::Mutable(int id)
{
    return m_controls.at(id);
}

void CDialogModel::SetText(int id, const std::string& text)
{
    Mutable(id).text = text;
    m_view.ControlChanged(id);
}

void CDialogModel::SetEnabled(int id, bool enabled)
{
    Mutable(id).enabled = enabled;
    m_view.ControlChanged(id);
}

void CDialogModel::SetChecked(int id, bool checked)
{
    Mutable(id).checked = checked;
    m_view.ControlChanged(id);
}

void CDialogModel::SetSelection(int id, int index)
{
    CControlState& state = Mutable(id);
    state.selection = index >= 0 && index < static_cast<int>(state.entries.size()) ? index : -1;
    state.text = state.selection >= 0 ? state.entries[static_cast<std::size_t>(state.selection)] : std::string();
    m_view.ControlChanged(id);
}

void CDialogModel::SetVerdict(VerifyVerdict verdict)
{
    m_nVerdict = verdict;
    m_view.VerdictChanged();
}

void CDialogModel::EditText(int id, const std::string& text)
{
    if (m_controls.count(id))
        Mutable(id).text = text;
}

void CDialogModel::Select(int id, int index)
{
    if (!m_controls.count(id))
        return;
    CControlState& state = Mutable(id);
    state.selection = index >= 0 && index < static_cast<int>(state.entries.size()) ? index : -1;
    state.text = state.selection >= 0 ? state.entries[static_cast<std::size_t>(state.selection)] : std::string();
}

void CDialogModel::ChooseEntry(int id, int index)
{
    Select(id, index);
    if (id == IDC_COMBO_PORT)
        OnSelchangePort();
    else if (id == IDC_COMBO_BAUD)
        OnSelchangeBaud();
}

void CDialogModel::Click(int id)
{
    static const std::map<int, void (CDialogModel::*)()> handlers = {
        {IDC_SELECT_TABLE_FILE, &CDialogModel::OnSelectTableFile},
        {IDC_VERIFY, &CDialogModel::OnVerifyTable},
        {IDC_DUMP, &CDialogModel::OnDumpEeprom},
        {IDC_CHANGE_NAME, &CDialogModel::OnChangeName},
        {IDC_READ_E2PROM, &CDialogModel::OnReadEeprom},
        {IDC_WRITE_E2PROM, &CDialogModel::OnWriteEeprom},
        {IDC_WRITE_TABLE, &CDialogModel::OnWriteTable},
        {IDC_BACK_DEFAULT_512, &CDialogModel::OnBackDefault512},
        {IDC_BACK_DEFAULT_1024, &CDialogModel::OnBackDefault1024},
        {IDC_READ_MEMORY, &CDialogModel::OnReadMemory},
        {IDC_WRITE_MEMORY, &CDialogModel::OnWriteMemory},
        {IDC_CLEAR_LOWER_3K, &CDialogModel::OnClearLower3k},
        {IDC_RADIO_UART, &CDialogModel::OnUart},
        {IDC_RADIO_USB, &CDialogModel::OnUsb},
    };
    const auto handler = handlers.find(id);
    // A disabled control raises no events.
    if (handler != handlers.end() && IsEnabled(id))
        (this->*handler->second)();
}

void CDialogModel::OnSysCommand(int id)
{
    if (id == IDM_ABOUTBOX)
        m_op.Plain(AboutText(), ABOUT_CAPTION);
}

std::string CDialogModel::AboutText()
{
    return VersionText("talvik") + "\nChecks and programs the configuration EEPROM of a Bluetooth controller chip.";
}

// The link settings: the Interface radios and the port and speed lists.

void CDialogModel::FillPortList()
{
    m_portEntries.clear();
    Mutable(IDC_COMBO_PORT).entries.clear();
    Mutable(IDC_COMBO_PORT).toolTips.clear();
    for (const CPortEntry& port : m_ports.Ports()) {
        if (!port.path.empty())
            AddPortEntry(port);
    }
    SetSelection(IDC_COMBO_PORT, m_portEntries.empty() ? -1 : 0);
}

void CDialogModel::AddPortEntry(const CPortEntry& port)
{
    // The entry shows the name as the list shows it; the path keeps the device's real name.
    m_portEntries.push_back(port);
    Mutable(IDC_COMBO_PORT).entries.push_back(ShownPortName(port));
    // A USB adapter's ids, product, serial number and by-id path tell which one it is.
    Mutable(IDC_COMBO_PORT).toolTips.push_back(UsbAdapterDescription(port.usb));
}

void CDialogModel::AddPort(const std::string& path)
{
    int index = -1;
    for (std::size_t i = 0; i < m_portEntries.size() && index < 0; ++i) {
        if (m_portEntries[i].path == path)
            index = static_cast<int>(i);
    }
    if (index < 0) {
        AddPortEntry({PortNameForPath(path), path});
        index = static_cast<int>(m_portEntries.size()) - 1;
    }
    SetSelection(IDC_COMBO_PORT, index);
    OnSelchangePort();
}

std::string CDialogModel::SelectedPortPath() const
{
    const int index = Selection(IDC_COMBO_PORT);
    if (index < 0)
        return PORT_PATH_PREFIX;
    return m_portEntries[static_cast<std::size_t>(index)].path;
}

void CDialogModel::OnUart()
{
    SetChecked(IDC_RADIO_USB, false);
    SetChecked(IDC_RADIO_UART, true);
    SetEnabled(IDC_COMBO_PORT, true);
    SetEnabled(IDC_COMBO_BAUD, true);
    m_linkKind = LINK_UART;
    m_strPort = SelectedPortPath();
    m_nBaud = ReadBaud(Text(IDC_COMBO_BAUD), SHOWN_SPEED_CHARS);
}

void CDialogModel::OnUsb()
{
    SetChecked(IDC_RADIO_USB, true);
    SetChecked(IDC_RADIO_UART, false);
    SetEnabled(IDC_COMBO_PORT, false);
    SetEnabled(IDC_COMBO_BAUD, false);
    m_linkKind = LINK_USB;
}

void CDialogModel::OnSelchangePort()
{
    m_strPort = SelectedPortPath();
}

void CDialogModel::OnSelchangeBaud()
{
    const CControlState& baud = State(IDC_COMBO_BAUD);
    const std::string entry =
        baud.selection >= 0 ? baud.entries[static_cast<std::size_t>(baud.selection)] : std::string();
    m_nBaud = ReadBaud(entry, SELECTED_SPEED_CHARS);
}

CLinkSettings CDialogModel::LinkSettings() const
{
    CLinkSettings settings;
    settings.kind = m_linkKind;
    settings.port = m_strPort;
    settings.baud = static_cast<std::uint32_t>(m_nBaud);
    return settings;
}

CProcedureContext CDialogModel::ProcedureContext()
{
    return CProcedureContext{m_op, m_progress, LinkSettings(), m_trace.get(), m_interrupt};
}

bool CDialogModel::SetTracePath(const std::string& path)
{
    m_trace.reset();
    m_strTracePath = path;
    if (path.empty())
        return true;
    auto trace = std::make_unique<CBtsnoopTrace>();
    if (!trace->Open(path))
        return false;
    m_trace = std::move(trace);
    return true;
}

// Running procedures off the window's thread.

void CDialogModel::RunBusy(std::function<void()> work, std::function<void()> done)
{
    StartWork(true, std::move(work), std::move(done));
}

void CDialogModel::RunBackground(std::function<void()> work, std::function<void()> done)
{
    StartWork(false, std::move(work), std::move(done));
}

void CDialogModel::StartWork(bool lockInput, std::function<void()> work, std::function<void()> done)
{
    if (lockInput && m_nInputLocks++ == 0)
        m_view.BusyChanged();
    auto worker = m_workers.emplace(m_workers.end());
    *worker = std::thread([this, worker, lockInput, work = std::move(work), done = std::move(done)]() mutable {
        if (work)
            work();
        // Back on the window's thread; dropped when the view is gone (the model is destroyed first and joins).
        m_view.PostToWindow([this, worker, lockInput, done = std::move(done)] {
            worker->join();
            m_workers.erase(worker);
            if (lockInput && --m_nInputLocks == 0)
                m_view.BusyChanged();
            if (done)
                done();
        });
    });
}

void CDialogModel::RunProcedure(std::function<void(const CProcedureContext&)> work, std::function<void()> done)
{
    // The context is made here, on the window's thread, from the current link settings.
    RunBusy([work = std::move(work), ctx = ProcedureContext()] { work(ctx); }, std::move(done));
}

bool CDialogModel::RefusedWhileTableWrites()
{
    if (!m_bTableWriting)
        return false;
    // The write holds the link: a second connection could only fail or interleave commands.
    m_op.Plain(TABLE_WRITE_RUNNING_TEXT);
    return true;
}

bool CDialogModel::MayClose()
{
    if (m_bTableWriting) {
        m_op.Plain(TABLE_WRITE_CLOSE_TEXT);
        return false;
    }
    // Busy work takes no input; it ends by itself.
    return !IsWorking();
}

// The loaded table: choosing and reading the file, and verifying the chip against it.

void CDialogModel::OnSelectTableFile()
{
    m_bTableLoaded = false;
    std::string path;
    if (!ReadTableFile(m_tableText.data(), &m_nTableTextLen, &path))
        return;
    SetText(IDC_STATIC_TABLE_FILE, path);
    m_bTableLoaded = true;
    SetEnabled(IDC_VERIFY, true);
    // A running write works on its own copy and enables its button when it ends.
    if (!m_bTableWriting)
        SetEnabled(IDC_WRITE_TABLE, true);
}

bool CDialogModel::ReadTableFile(char* pszText, std::int32_t* pnChars, std::string* pPath)
{
    std::string path;
    if (!m_view.ChooseFile("E2PROM Table File:", path))
        return false;
    // The reader leaves the store and the count alone unless the whole file loads.
    if (!::ReadTableFile(path, pszText, pnChars, m_op))
        return false;
    if (pPath)
        *pPath = path;
    return true;
}

void CDialogModel::OnVerifyTable()
{
    if (RefusedWhileTableWrites())
        return;
    if (!m_bTableLoaded) {
        m_op.Plain("Plese select a valid file!", "open file error");
        return;
    }
    // The earlier verdict is erased before the chip is read.
    SetVerdict(VERDICT_NONE);
    SetEnabled(IDC_VERIFY, false);
    SetText(IDC_STATIC_RESULT, {});

    const std::string table(m_tableText.data(), static_cast<std::size_t>(m_nTableTextLen));
    const int sizeIndex = Selection(IDC_COMBO_E2PROM_SIZE);
    auto outcome = std::make_shared<CVerifyOutcome>();
    RunProcedure(
        [=](const CProcedureContext& ctx) {
            VerifyTable(ctx, table.data(), static_cast<int>(table.size()), sizeIndex, *outcome);
        },
        [this, outcome] {
            SetText(IDC_STATIC_RESULT, outcome->resultText);
            // Also after a failed read, so that "Fail" shows at once.
            SetVerdict(outcome->verdict);
            SetEnabled(IDC_VERIFY, true);
        });
}

void CDialogModel::ReadEepromBlock(std::uint8_t* destination, int n, std::function<void(bool)> done)
{
    auto read = std::make_shared<bool>(false);
    RunProcedure([=](const CProcedureContext& ctx) { *read = ::ReadEepromBlock(ctx, destination, n); },
                 [read, done = std::move(done)] {
                     if (done)
                         done(*read);
                 });
}

bool CDialogModel::CompareTable(const char* table, const std::uint8_t* bytes, int n, std::string* mismatch)
{
    return ::CompareTable(table, bytes, n, mismatch, &m_op);
}

// Table writing on a worker of its own, and what the rest of the window does meanwhile.

void CDialogModel::OnWriteTable()
{
    if (RefusedWhileTableWrites())
        return;
    auto job = std::make_shared<CTableWriteJob>(CTableWriteJob{
        ProcedureContext(), std::string(m_tableText.data(), static_cast<std::size_t>(m_nTableTextLen)),
        Selection(IDC_COMBO_E2PROM_SIZE)});
    m_bTableWriting = true;
    RunBackground([this, job] { WriteTableThread(this, job.get()); },
                  [this, job] {
                      m_bTableWriting = false;
                      if (job->confirmed)
                          SetEnabled(IDC_WRITE_TABLE, true);
                  });
}

void CDialogModel::WriteTableThread(CDialogModel* model, CTableWriteJob* job)
{
    model->WriteTable(*job);
}

void CDialogModel::WriteTable(CTableWriteJob& job)
{
    ::WriteTable(job.ctx, job.table, job.sizeIndex, [this, &job] {
        job.confirmed = true;
        m_view.PostToWindow([this] { SetEnabled(IDC_WRITE_TABLE, false); });
    });
}

// The dump of the EEPROM into a file, the two restores and the clear.

void CDialogModel::OnDumpEeprom()
{
    if (RefusedWhileTableWrites())
        return;
    std::string path;
    if (!m_view.ChooseFile("Create a file to save E2PROM table", path))
        return;
    SetEnabled(IDC_DUMP, false);
    const int sizeIndex = Selection(IDC_COMBO_E2PROM_SIZE);
    // DumpEeprom appends ".txt" unless the name ends in it already.
    RunProcedure([path, sizeIndex](const CProcedureContext& ctx) { DumpEeprom(ctx, path, sizeIndex); },
                 [this] { SetEnabled(IDC_DUMP, true); });
}

void CDialogModel::OnBackDefault512()
{
    if (RefusedWhileTableWrites())
        return;
    RestoreDefaults(false);
}

void CDialogModel::OnBackDefault1024()
{
    if (RefusedWhileTableWrites())
        return;
    RestoreDefaults(true);
}

void CDialogModel::RestoreDefaults(bool withThirdStep)
{
    RunProcedure([withThirdStep](const CProcedureContext& ctx) { BackDefault(ctx, withThirdStep); }, {});
}

void CDialogModel::OnClearLower3k()
{
    if (RefusedWhileTableWrites())
        return;
    auto confirmed = std::make_shared<bool>(false); // set by the worker, read after it has ended
    RunProcedure(
        [this, confirmed](const CProcedureContext& ctx) {
            ClearLower3k(ctx, [this, confirmed] {
                *confirmed = true;
                m_view.PostToWindow([this] { SetEnabled(IDC_CLEAR_LOWER_3K, false); });
            });
        },
        [this, confirmed] {
            if (*confirmed)
                SetEnabled(IDC_CLEAR_LOWER_3K, true);
        });
}

// The field box: single reads and writes of EEPROM and memory ranges, and the device name.

void CDialogModel::OnReadEeprom()
{
    ReadRangeInto(RangeTarget::Eeprom, IDC_EDIT_READ_E2PROM_ADDR, IDC_EDIT_READ_E2PROM_LEN, IDC_EDIT_READ_E2PROM_DATA);
}

void CDialogModel::OnWriteEeprom()
{
    WriteRangeFrom(RangeTarget::Eeprom, IDC_EDIT_WRITE_E2PROM_ADDR, IDC_EDIT_WRITE_E2PROM_LEN, IDC_EDIT_WRITE_E2PROM_DATA);
}

void CDialogModel::OnReadMemory()
{
    ReadRangeInto(RangeTarget::Memory, IDC_EDIT_READ_MEM_ADDR, IDC_EDIT_READ_MEM_LEN, IDC_EDIT_READ_MEM_DATA);
}

void CDialogModel::OnWriteMemory()
{
    WriteRangeFrom(RangeTarget::Memory, IDC_EDIT_WRITE_MEM_ADDR, IDC_EDIT_WRITE_MEM_LEN, IDC_EDIT_WRITE_MEM_DATA);
}

void CDialogModel::OnChangeName()
{
    if (RefusedWhileTableWrites())
        return;
    const std::string name = Latin1(Text(IDC_EDIT_NAME));
    RunProcedure([name](const CProcedureContext& ctx) { ChangeName(ctx, name); }, {});
}

void CDialogModel::ReadRangeInto(RangeTarget target, int addressId, int lengthId, int dataId)
{
    if (RefusedWhileTableWrites())
        return;
    const std::string addressText = Text(addressId);
    const std::string lengthText = Text(lengthId);
    auto read = std::make_shared<std::string>();
    auto result = std::make_shared<ProcedureResult>(ProcedureResult::Failed);
    RunProcedure(
        [=](const CProcedureContext& ctx) { *result = ReadRange(ctx, target, addressText, lengthText, *read); },
        [=, this] {
            // A failed read keeps the former text.
            if (*result == ProcedureResult::Done)
                SetText(dataId, *read);
        });
}

void CDialogModel::WriteRangeFrom(RangeTarget target, int addressId, int lengthId, int dataId)
{
    if (RefusedWhileTableWrites())
        return;
    const std::string addressText = Text(addressId);
    const std::string lengthText = Text(lengthId);
    const std::string dataText = Text(dataId);
    RunProcedure(
        [=](const CProcedureContext& ctx) { WriteRange(ctx, target, addressText, lengthText, dataText); }, {});
}
