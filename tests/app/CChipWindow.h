#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QProgressBar>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/model/ControlIds.h"
#include "sim/CSimChip.h"
#include "tests/app/AppTestSupport.h"
#include "tests/procedures/CProcedureTest.h"
#include "tests/support/CChipTest.h"
#include "tests/support/CTempFolder.h"

// The window against a simulated chip on a pseudo-terminal, selected as its
// port, with every message box answered and recorded and the open-file dialog
// answered from a list.
struct CChipWindow {
    static constexpr int RESTORE_DELAY_MS = 2;
    // Far above any procedure of these tests, which end in seconds at most.
    static constexpr int IDLE_WAIT_MS = 30000;

    CChipWindow();
    ~CChipWindow();

    // Presses the button as the operator would and waits until its work has ended.
    bool Click(int id);
    // Presses the button and returns at once.
    void Press(int id);
    // Until no procedure runs and no box is open.
    bool WaitIdle();

    // What the dialog gives back next: a path, or std::nullopt for cancel.
    void ChooseNext(std::optional<std::string> path) { chosen.push_back(std::move(path)); }
    // The buttons ask through the real open-file dialog instead.
    void UseRealFileDialog();

    // Every box as "title|text"; the application's name shows as "app".
    std::vector<std::string> Boxes() const;
    std::string LastBox() const;

    QAbstractButton* Button(int id) const { return window.Get<QAbstractButton>(id); }
    QLineEdit* Field(int id) const { return window.Get<QLineEdit>(id); }
    QProgressBar* Bar() const { return window.dlg.m_progress; }

    // Puts a recognisable image of n bytes at EEPROM address 0 and returns it.
    Bytes HoldImage(std::size_t n);
    // Loads a table of these characters through the button and a file of their own.
    bool LoadTable(const std::string& tableText);

    CSimChip chip;
    bool started = false;
    CShownWindow window;
    CTalvikDlg& dlg = window.dlg;
    CBoxAnswerer boxes;
    std::deque<std::optional<std::string>> chosen;
    std::vector<QString> dialogTitles;
    CTempFolder temp;
    std::string folder; // temp's path
    int m_nTables = 0;  // tables loaded so far, for their file names
};

constexpr std::uint8_t OCF_READ_MEMORY = 0x09;
constexpr std::uint8_t OCF_WRITE_MEMORY = 0x0A;
constexpr std::uint8_t OCF_WRITE_EEPROM = 0x27;
constexpr std::uint8_t OCF_READ_EEPROM = 0x29;

// A fault on the command with this index since start.
SimFault FaultAt(SimFault::Kind kind, int commandIndex, int dataBytes = 0);
// Long enough for a test's clicks and checks while an answer is held, on a
// loaded machine too, and short enough to leave the answer half of the
// command's time-out to reach the link.
constexpr int HOLD_MS = 1000;
// The next answer to a command of the opcode held back by HOLD_MS. Of two
// faults on one command the one added last decides, so add it after SlowAnswers.
SimFault HeldAnswer(int opcode);

// Bytes as Qt Test's data columns carry them.
QByteArray ToQt(const Bytes& bytes);
QList<QByteArray> Sent(const CSimChip& chip);
