// talvik.exe as the operator uses it, driven from this second process under
// the same wine server: against talvik-sim on the COM port that
// scripts/test-windows.sh maps to a pseudo-terminal (TALVIK_TEST_COM names
// it), a table is loaded, written and verified, and the chip dumped.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/model/ControlIds.h"
#include "app/model/DialogControls.h"
#include "app/win32/Win32Text.h"
#include "tests/app/windows/CWindowDriver.h"
#include "tests/procedures/CProcedureTest.h"
#include "tests/support/CTempFolder.h"

namespace {

constexpr DWORD START_WAIT_MS = 30000;
constexpr DWORD STEP_WAIT_MS = 60000;
constexpr int SIZE_1K = 0;

struct CFound {
    DWORD process;
    HWND window = nullptr;
};

// Polls until done() holds or the wait ends.
bool WaitFor(const std::function<bool()>& done, DWORD waitMs)
{
    const ULONGLONG end = GetTickCount64() + waitMs;
    while (!done()) {
        if (GetTickCount64() > end)
            return false;
        Sleep(10);
    }
    return true;
}

std::string Text(HWND window)
{
    wchar_t text[4096] = {};
    SendMessageW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
    return Narrow(text);
}

class WindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* com = std::getenv("TALVIK_TEST_COM");
        if (!com)
            GTEST_SKIP() << "needs talvik-sim on a COM port: scripts/test-windows.sh sets it up";
        std::wstring command = L"\"" + PathToWide(TALVIK_WINDOW_EXE) + L"\" --port " + PathToWide(com);
        STARTUPINFOW startup{sizeof startup};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &m_process));
        // The window is there once it is visible with its controls made.
        ASSERT_TRUE(WaitFor([this] { return FindWindowOfProcess(); }, START_WAIT_MS));
        m_boxes = std::make_unique<CBoxAnswerer>(GetWindowThreadProcessId(m_window, nullptr));
    }
    void TearDown() override
    {
        if (m_window) {
            PostMessageW(m_window, WM_COMMAND, IDCANCEL, 0);
            EXPECT_EQ(WaitForSingleObject(m_process.hProcess, START_WAIT_MS), WAIT_OBJECT_0) << "the window closes";
        }
        m_boxes.reset();
        if (m_process.hProcess) {
            TerminateProcess(m_process.hProcess, 1);
            CloseHandle(m_process.hProcess);
            CloseHandle(m_process.hThread);
        }
    }

    bool FindWindowOfProcess()
    {
        CFound found{m_process.dwProcessId};
        EnumWindows(
            [](HWND window, LPARAM data) {
                auto* found = reinterpret_cast<CFound*>(data);
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                if (process == found->process && IsWindowVisible(window) &&
                    Text(window).rfind(WINDOW_CAPTION, 0) == 0 && GetDlgItem(window, IDC_COMBO_E2PROM_SIZE)) {
                    found->window = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        m_window = found.window;
        return m_window != nullptr;
    }

    HWND Control(int id) const { return GetDlgItem(m_window, id); }

    // Clicks the button as a posted message (a sent one would wait for the
    // boxes its handler opens) and waits until its work has ended: the
    // progress bar full, the button enabled again and no box open.
    bool Run(int id)
    {
        const HWND bar = Control(IDC_PROGRESS);
        SendMessageW(bar, PBM_SETPOS, 0, 0);
        PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Control(id)));
        return WaitFor(
            [&] {
                const LRESULT high = SendMessageW(bar, PBM_GETRANGE, FALSE, 0);
                return high > 0 && SendMessageW(bar, PBM_GETPOS, 0, 0) == high && IsWindowEnabled(Control(id)) &&
                       !m_boxes->AnyOpen();
            },
            STEP_WAIT_MS);
    }
    // Clicks "Select E2PROM Table File" and chooses the file in the open-file dialog.
    bool Load(const std::string& path)
    {
        const std::size_t before = m_boxes->Seen().size();
        m_boxes->ChooseNext(path);
        PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(IDC_SELECT_TABLE_FILE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Control(IDC_SELECT_TABLE_FILE)));
        return WaitFor(
            [&] { return m_boxes->Seen().size() > before && !m_boxes->AnyOpen() && Text(Control(IDC_STATIC_TABLE_FILE)) == path; },
            STEP_WAIT_MS);
    }

    PROCESS_INFORMATION m_process{};
    HWND m_window = nullptr;
    std::unique_ptr<CBoxAnswerer> m_boxes;
    CTempFolder m_temp;
};

TEST_F(WindowEndToEnd, LoadWriteVerifyAndDumpOnTheComPort)
{
    SendMessageW(Control(IDC_COMBO_E2PROM_SIZE), CB_SETCURSEL, SIZE_1K, 0);
    SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(IDC_COMBO_E2PROM_SIZE, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Control(IDC_COMBO_E2PROM_SIZE)));

    // The chip is shared with the other tests of the port: what it held goes back at the end.
    const std::string originalPath = m_temp.Path("original.txt");
    m_boxes->ChooseNext(originalPath);
    ASSERT_TRUE(Run(IDC_DUMP));

    const Bytes image = PatternImage(1024 + 3);
    const std::string table = TableOf(Bytes(image.begin() + 3, image.end()));
    std::string contents;
    for (std::size_t i = 0; i < table.size(); i += 64)
        contents += "0000 " + table.substr(i, 64) + "\n";
    const std::string tablePath = m_temp.Write("table.txt", contents);
    ASSERT_TRUE(Load(tablePath));
    ASSERT_TRUE(IsWindowEnabled(Control(IDC_WRITE_TABLE)));

    ASSERT_TRUE(Run(IDC_WRITE_TABLE)) << Text(Control(IDC_STATIC_RESULT));
    ASSERT_TRUE(Run(IDC_VERIFY));
    EXPECT_EQ(Text(Control(IDC_STATIC_RESULT)).rfind("E2PROM Table Match!", 0), 0u) << Text(Control(IDC_STATIC_RESULT));

    // The chip's memory afterwards, through the window's own dump: it loads back and verifies.
    const std::string dumpPath = m_temp.Path("dump.txt");
    m_boxes->ChooseNext(dumpPath);
    ASSERT_TRUE(Run(IDC_DUMP));
    ASSERT_TRUE(Load(dumpPath));
    ASSERT_TRUE(Run(IDC_VERIFY));
    EXPECT_EQ(Text(Control(IDC_STATIC_RESULT)).rfind("E2PROM Table Match!", 0), 0u) << Text(Control(IDC_STATIC_RESULT));

    ASSERT_TRUE(Load(originalPath));
    ASSERT_TRUE(Run(IDC_WRITE_TABLE));
    for (const std::string& box : m_boxes->Seen())
        std::printf("box: %s\n", box.c_str());
}

} // namespace
