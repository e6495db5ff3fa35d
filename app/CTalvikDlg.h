#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/CWindowOperator.h"
#include "app/CWindowProgress.h"
#include "app/TextFileDialog.h"
#include "device/LinkKind.h"
#include "procedures/CProcedureContext.h"
#include "procedures/FieldProcedures.h"
#include "procedures/VerifyVerdict.h"
#include "tablefile/TableFile.h"

class CBtsnoopTrace;
class CPortSource;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The tool's only window. It owns every control and all state of the tool for
// the life of the process; the procedures behind the buttons read their inputs
// from it and write their results back.
class CTalvikDlg : public QDialog {
    Q_OBJECT
public:
    // The window's size in dialog units.
    static constexpr int DIALOG_WIDTH_DLU = 320;
    static constexpr int DIALOG_HEIGHT_DLU = 381;
    // Where the painted verdict's top-left corner lies, in pixels of the window face.
    static constexpr int VERDICT_X = 360;
    static constexpr int VERDICT_Y = 170;

    explicit CTalvikDlg(const CPortSource& ports, QWidget* parent = nullptr);
    ~CTalvikDlg() override;

    // Adds a port given by its device path to the port list (unless listed
    // already) and selects it.
    void AddPort(const std::string& path);
    // Every packet of every procedure goes into this btsnoop file from now on
    // (none for an empty path). False when the file cannot be written.
    bool SetTracePath(const std::string& path);
    const std::string& TracePath() const { return m_strTracePath; }

    // Replaces the open-file dialog (tests give the chosen path themselves).
    void SetFileChooser(CFileChooser chooser) { m_fileChooser = std::move(chooser); }

    // The control with the given ID, or nullptr.
    QWidget* Control(int id) const;

    // What a procedure needs: message boxes, the progress bar, the link settings.
    COperator& Operator() { return *m_operator; }
    CProgress& Progress() { return *m_progressSink; }
    CLinkSettings LinkSettings() const;
    CProcedureContext ProcedureContext();

    // Runs work on a worker thread while the window keeps painting (the
    // progress bar moves, message boxes open) but takes no input; then runs
    // done on the window's thread and takes input again. work must not touch
    // any control: read the inputs before, write the results in done.
    void RunBusy(std::function<void()> work, std::function<void()> done);
    // The same without the input lock: the window stays usable meanwhile (table writing).
    void RunBackground(std::function<void()> work, std::function<void()> done);
    bool IsInputLocked() const { return m_nInputLocks > 0; }
    // True while any work started by RunBusy or RunBackground runs; the window
    // refuses to close until it has ended.
    bool IsWorking() const { return !m_workers.empty(); }
    // True from a press of "Write Table" until its worker has ended.
    bool IsTableWriting() const { return m_bTableWriting; }

    // The steps the buttons' procedures are made of.
    // The table dialog, then the reader: true when a chosen file loaded.
    bool ReadTableFile(char* pszText, std::int32_t* pnChars, std::string* pPath);
    // The bulk read from address 0 for the window's link settings, moving
    // m_progress, as busy work; done(all read) then runs on the window's thread.
    // destination must hold n bytes until then.
    void ReadEepromBlock(std::uint8_t* destination, int n, std::function<void(bool)> done);
    // The comparison of verification; a difference is shown in a warning box. Any thread.
    bool CompareTable(const char* table, const std::uint8_t* bytes, int n, std::string* mismatch);
    // The question of "Back Default", then the restore, as busy work.
    void RestoreDefaults(bool withThirdStep);
    // Table writing on its worker: the entry function and the procedure, which
    // works on the job's copy of the table and touches no control.
    struct CTableWriteJob;
    static void WriteTableThread(CTalvikDlg* dlg, CTableWriteJob* job);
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
    std::int32_t m_nBaud = 115200;

    // The controls, owned by the window as their parent.
    QComboBox* m_comboE2promSize = nullptr;
    QPushButton* m_btnClear = nullptr;
    QLabel* m_staticTableFile = nullptr;
    QLabel* m_staticResult = nullptr;
    QPushButton* m_btnWriteTable = nullptr;
    QPushButton* m_btnDump = nullptr;
    QPushButton* m_btnVerify = nullptr;
    QLineEdit* m_editWriteMemLen = nullptr;
    QLineEdit* m_editWriteMemData = nullptr;
    QLineEdit* m_editWriteMemAddr = nullptr;
    QLineEdit* m_editReadMemLen = nullptr;
    QLineEdit* m_editReadMemData = nullptr;
    QLineEdit* m_editReadMemAddr = nullptr;
    QLineEdit* m_editWriteE2promLen = nullptr;
    QLineEdit* m_editWriteE2promData = nullptr;
    QLineEdit* m_editWriteE2promAddr = nullptr;
    QLineEdit* m_editReadE2promLen = nullptr;
    QLineEdit* m_editReadE2promAddr = nullptr;
    QLineEdit* m_editReadE2promData = nullptr;
    QLineEdit* m_editName = nullptr;
    QProgressBar* m_progress = nullptr;
    QComboBox* m_comboPort = nullptr;
    QComboBox* m_comboBaud = nullptr;
    QRadioButton* m_radioUsb = nullptr;
    QRadioButton* m_radioUart = nullptr;

    QIcon m_hIcon;

public slots:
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

    // The link settings.
    void OnUart();
    void OnUsb();
    void OnSelchangePort();
    void OnSelchangeBaud();

    // Enter in a field or list: ignored, so Enter never closes the window.
    void OnOK() {}

    void accept() override { OnOK(); }
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateControls();
    void ConnectControls();
    void SetTabOrder();
    void OnInitDialog();

    void FillPortList();
    void AddPortEntry(const std::string& name, const std::string& path);
    std::string SelectedPortPath(int index) const;

    // Sees every event of the window's thread before it is delivered: the
    // input lock and the hex entry filter. True when the event is consumed.
    bool PreTranslateMessage(QObject* watched, QEvent* event);
    bool IsLockedInput(QObject* watched, const QEvent* event) const;
    bool IsFilteredHexKey(const QEvent* event) const;
    bool IsHexFieldPaste(QObject* watched, const QEvent* event) const;

    void PaintVerdict();

    void StartWork(bool lockInput, std::function<void()> work, std::function<void()> done);
    // A procedure of the core as busy work with the window's context.
    void RunProcedure(std::function<void(const CProcedureContext&)> work, std::function<void()> done);
    // Runs change on the window's thread later; callable from any thread while the window lives.
    void PostToWindow(std::function<void()> change);
    // Shows TABLE_WRITE_RUNNING_TEXT and returns true while a table write runs.
    bool RefusedWhileTableWrites();
    // True when the window may close now; says why not during a table write.
    bool MayClose();

    // A read or write row of the field box.
    void ReadRangeInto(RangeTarget target, QLineEdit* address, QLineEdit* length, QLineEdit* data);
    void WriteRangeFrom(RangeTarget target, QLineEdit* address, QLineEdit* length, QLineEdit* data);

    const CPortSource& m_ports;
    std::string m_strTracePath;
    std::unique_ptr<CBtsnoopTrace> m_trace;
    CFileChooser m_fileChooser;
    bool m_bTableWriting = false;
    QFont m_verdictFont;
    std::unique_ptr<CWindowOperator> m_operator;
    std::unique_ptr<CWindowProgress> m_progressSink;
    std::list<std::thread> m_workers;
    int m_nInputLocks = 0;
};
