#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/model/CDialogView.h"
#include "app/model/DialogControls.h"
#include "ports/CPortSource.h"
#include "device/LinkKind.h"
#include "procedures/CProcedureContext.h"
#include "procedures/VerifyVerdict.h"
#include "tablefile/TableFile.h"

class CBtsnoopTrace;
class COperator;
class CProgress;
enum class RangeTarget;

// What a control shows and whether it takes input.
struct CControlState {
    std::string text;                 // a field's or static text's text, a list's shown entry
    bool enabled = true;
    bool checked = false;             // a radio button
    std::vector<std::string> entries; // a list's entries as given (the view applies the style)
    std::vector<std::string> toolTips; // beside the entries: what each is, "" for nothing to say
    int selection = -1;               // a list's selected entry, -1 for none
    int limit = 0;                    // a text field's character limit, 0 for none
};

// The window without a toolkit: the state of the tool and of every control,
// and what the window decides when the operator acts. A view shows the state,
// reports the operator's edits and clicks, and is told of every change.
// Every call but the worker parts of the procedures comes on the window's thread.
class CDialogModel {
public:
    // The view, operator and progress indicator must outlive the model; the
    // operator must answer waiting boxes (shut down) before the model is destroyed.
    CDialogModel(CDialogView& view, COperator& op, CProgress& progress, const CPortSource& ports);
    ~CDialogModel();

    CDialogModel(const CDialogModel&) = delete;
    CDialogModel& operator=(const CDialogModel&) = delete;

    // Fills the lists, selects the defaults and sets every field's text and limit.
    void OnInitDialog();

    const CControlState& State(int id) const;
    const std::string& Text(int id) const { return State(id).text; }
    bool IsEnabled(int id) const { return State(id).enabled; }
    bool IsChecked(int id) const { return State(id).checked; }
    int Selection(int id) const { return State(id).selection; }
    // The port list's ports, entry by entry.
    const std::vector<CPortEntry>& PortEntries() const { return m_portEntries; }

    // The operator's changes, as the view saw them; they run no handler.
    void EditText(int id, const std::string& text);
    void Select(int id, int index);
    // The operator chose an entry of a list: selects it and runs the list's handler.
    void ChooseEntry(int id, int index);
    // A click on a button or radio button: runs its handler.
    void Click(int id);

    // Adds a port given by its device path to the port list (unless listed
    // already) and selects it.
    void AddPort(const std::string& path);
    // Every packet of every procedure goes into this btsnoop file from now on
    // (none for an empty path). False when the file cannot be written.
    bool SetTracePath(const std::string& path);
    // Every procedure started from now on stops between commands once it is set.
    void SetInterrupt(const CInterruptRequest* interrupt) { m_interrupt = interrupt; }
    const std::string& TracePath() const { return m_strTracePath; }

    COperator& Operator() { return m_op; }
    CProgress& Progress() { return m_progress; }
    CLinkSettings LinkSettings() const;
    CProcedureContext ProcedureContext();

    // Runs work on a worker thread while the window keeps painting but takes
    // no input; then runs done on the window's thread and takes input again.
    // work must not touch the model: read the inputs before, write the results in done.
    void RunBusy(std::function<void()> work, std::function<void()> done);
    // The same without the input lock: the window stays usable meanwhile (table writing).
    void RunBackground(std::function<void()> work, std::function<void()> done);
    bool IsInputLocked() const { return m_nInputLocks > 0; }
    // True while any work started by RunBusy or RunBackground runs.
    bool IsWorking() const { return !m_workers.empty(); }
    // True from a press of "Write Table" until its worker has ended.
    bool IsTableWriting() const { return m_bTableWriting; }
    // True when the window may close now; says why not during a table write.
    bool MayClose();

    // The buttons' procedures.
    void OnSelectTableFile();
    void OnVerifyTable();
    void OnDumpEeprom();
    void OnChangeName();
    void OnReadEeprom();
    void OnWriteEeprom();
    void OnWriteTable();
    void OnBackDefault512();
    void OnBackDefault1024();
    void OnReadMemory();
    void OnWriteMemory();
    void OnClearLower3k();

    // A choice in the window's system menu (IDM_ABOUTBOX).
    void OnSysCommand(int id);
    // The About box: the version and the build stamp.
    static std::string AboutText();
    static constexpr const char* ABOUT_CAPTION = "About talvik";

    // The link settings.
    void OnUart();
    void OnUsb();
    void OnSelchangePort();
    void OnSelchangeBaud();

    // The steps the buttons' procedures are made of.
    // The table dialog, then the reader: true when a chosen file loaded.
    bool ReadTableFile(char* pszText, std::int32_t* pnChars, std::string* pPath);
    // The bulk read from address 0 for the link settings, moving the progress
    // bar, as busy work; done(all read) then runs on the window's thread.
    // destination must hold n bytes until then.
    void ReadEepromBlock(std::uint8_t* destination, int n, std::function<void(bool)> done);
    // The comparison of verification; a difference is shown in a warning box. Any thread.
    bool CompareTable(const char* table, const std::uint8_t* bytes, int n, std::string* mismatch);
    // The question of "Back Default", then the restore, as busy work.
    void RestoreDefaults(bool withThirdStep);
    // Table writing on its worker: the entry function and the procedure, which
    // works on the job's copy of the table and touches no control.
    struct CTableWriteJob;
    static void WriteTableThread(CDialogModel* model, CTableWriteJob* job);
    void WriteTable(CTableWriteJob& job);

    // What the chip buttons say while a table write holds the link.
    static constexpr const char* TABLE_WRITE_RUNNING_TEXT =
        "A table is being written to the chip. Please wait until it has finished.";
    // What closing the window says then.
    static constexpr const char* TABLE_WRITE_CLOSE_TEXT =
        "A table is being written to the chip. The window can be closed when the write has finished.";

    // Fields of the window, shared with the procedures.
    bool m_bTableLoaded = false;
    VerifyVerdict m_nVerdict = VERDICT_NONE;
    std::vector<char> m_tableText = std::vector<char>(TABLE_TEXT_CAPACITY);
    std::int32_t m_nTableTextLen = 0;
    LinkKind m_linkKind = LINK_UART;
    std::string m_strPort;
    std::int32_t m_nBaud = BAUD_DEFAULT;

private:
    CControlState& Mutable(int id);
    void SetText(int id, const std::string& text);
    void SetEnabled(int id, bool enabled);
    void SetChecked(int id, bool checked);
    void SetSelection(int id, int index);
    void SetVerdict(VerifyVerdict verdict);

    void FillPortList();
    void AddPortEntry(const CPortEntry& port);
    std::string SelectedPortPath() const;

    void StartWork(bool lockInput, std::function<void()> work, std::function<void()> done);
    // A procedure of the core as busy work with the window's context.
    void RunProcedure(std::function<void(const CProcedureContext&)> work, std::function<void()> done);
    // Shows TABLE_WRITE_RUNNING_TEXT and returns true while a table write runs.
    bool RefusedWhileTableWrites();

    // A read or write row of the field box.
    void ReadRangeInto(RangeTarget target, int addressId, int lengthId, int dataId);
    void WriteRangeFrom(RangeTarget target, int addressId, int lengthId, int dataId);

    CDialogView& m_view;
    COperator& m_op;
    CProgress& m_progress;
    const CPortSource& m_ports;
    std::map<int, CControlState> m_controls;
    std::vector<CPortEntry> m_portEntries;
    std::string m_strTracePath;
    std::unique_ptr<CBtsnoopTrace> m_trace;
    const CInterruptRequest* m_interrupt = nullptr;
    bool m_bTableWriting = false;
    std::list<std::thread> m_workers;
    int m_nInputLocks = 0;
};
