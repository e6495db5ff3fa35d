#include "tests/app/windows/CWindowDriver.h"

#include <cstdlib>

#include "app/win32/Win32Text.h"

namespace {

// The file-name box of the common open-file dialog.
constexpr int FILE_NAME_BOX = 0x47C;
// The text of a message box: the identifier Windows gives it, and the one wine gives it.
constexpr int BOX_TEXT_IDS[] = {0xFFFF, 100};
constexpr DWORD WATCH_MS = 5;

std::string WindowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return Narrow(text);
}

bool IsDialogBox(HWND window)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return std::wstring(name) == L"#32770";
}

} // namespace

CBoxAnswerer::CBoxAnswerer(DWORD windowThread) : m_windowThread(windowThread), m_thread([this] { Watch(); }) {}

CBoxAnswerer::~CBoxAnswerer()
{
    m_stop = true;
    m_thread.join();
}

void CBoxAnswerer::AnswerNextNo()
{
    std::lock_guard lock(m_mutex);
    ++m_noAnswers;
}

void CBoxAnswerer::ChooseNext(std::optional<std::string> path)
{
    std::lock_guard lock(m_mutex);
    m_paths.push_back(std::move(path));
}

std::vector<std::string> CBoxAnswerer::Seen() const
{
    std::lock_guard lock(m_mutex);
    return m_seen;
}

void CBoxAnswerer::Watch()
{
    while (!m_stop) {
        std::vector<HWND> boxes;
        EnumThreadWindows(
            m_windowThread,
            [](HWND window, LPARAM found) {
                // The main window has an owner of none and an ID-less frame too; boxes have an owner.
                if (IsWindowVisible(window) && IsDialogBox(window) && GetWindow(window, GW_OWNER) != nullptr)
                    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&boxes));
        m_open = !boxes.empty();
        for (const HWND box : boxes) {
            if (m_answered.insert(box).second)
                Answer(box);
        }
        // A handle closed can come back for the next box.
        for (auto it = m_answered.begin(); it != m_answered.end();)
            it = IsWindow(*it) ? std::next(it) : m_answered.erase(it);
        Sleep(WATCH_MS);
    }
}

void CBoxAnswerer::Answer(HWND box)
{
    std::lock_guard lock(m_mutex);
    // The file dialog's name box can come a moment after the frame.
    HWND fileName = nullptr;
    for (int i = 0; i < 100 && !fileName; ++i) {
        fileName = GetDlgItem(box, FILE_NAME_BOX);
        if (fileName || GetDlgItem(box, IDOK) || GetDlgItem(box, IDYES))
            break;
        Sleep(WATCH_MS);
    }
    if (fileName) {
        m_seen.push_back("file dialog|" + WindowText(box));
        std::optional<std::string> path;
        if (!m_paths.empty()) {
            path = m_paths.front();
            m_paths.pop_front();
        }
        if (path) {
            SendMessageW(fileName, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(PathToWide(*path).c_str()));
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else {
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
        return;
    }
    std::string text;
    for (const int id : BOX_TEXT_IDS) {
        if (const HWND item = GetDlgItem(box, id); item && text.empty())
            text = WindowText(item);
    }
    m_seen.push_back(WindowText(box) + "|" + text);
    int answer = IDOK;
    if (GetDlgItem(box, IDYES)) {
        answer = m_noAnswers > 0 ? IDNO : IDYES;
        if (m_noAnswers > 0)
            --m_noAnswers;
    }
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
}

CWindowDriver::CWindowDriver(std::vector<CPortEntry> ports) : m_source(std::move(ports))
{
    m_dlg = std::make_unique<CTalvikDlg>(m_source);
    created = m_dlg->Create();
    m_boxes = std::make_unique<CBoxAnswerer>(GetCurrentThreadId());
    m_dlg->SetFileChooser([this](const std::string& title, std::string& path) {
        return CTalvikDlg::ChooseTextFile(m_dlg->Window(), title, path);
    });
    SetForegroundWindow(Window());
    WaitIdle();
}

CWindowDriver::~CWindowDriver()
{
    m_dlg.reset();
    m_boxes.reset();
}

bool CWindowDriver::PumpUntil(const std::function<bool()>& done, DWORD waitMs)
{
    const ULONGLONG end = GetTickCount64() + waitMs;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (m_dlg->PreTranslateMessage(msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        if (GetTickCount64() > end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

bool CWindowDriver::WaitIdle()
{
    return PumpUntil([this] { return !m_dlg->Model().IsWorking() && m_dlg->IsSettled() && !m_boxes->AnyOpen(); });
}

bool CWindowDriver::Click(int id)
{
    SendMessageW(Control(id), BM_CLICK, 0, 0);
    return WaitIdle();
}

void CWindowDriver::Type(int id, const std::string& characters)
{
    SetFocus(Control(id));
    // Typing goes on at the end of the text.
    SendMessageW(Control(id), EM_SETSEL, static_cast<WPARAM>(-1), -1);
    SendMessageW(Control(id), EM_SETSEL, GetWindowTextLengthW(Control(id)), GetWindowTextLengthW(Control(id)));
    for (const char c : characters)
        PostMessageW(Focus(), WM_CHAR, static_cast<unsigned char>(c), 0);
    WaitIdle();
}

void CWindowDriver::PressKey(UINT key)
{
    PostMessageW(Focus(), WM_KEYDOWN, key, 0);
    PostMessageW(Focus(), WM_KEYUP, key, 0xC0000001);
    WaitIdle();
}

std::string CWindowDriver::Text(int id) const
{
    return WindowText(Control(id));
}

void CWindowDriver::SetText(int id, const std::string& text)
{
    SetWindowTextW(Control(id), Widen(text).c_str());
}

void CWindowDriver::SelectEntry(int id, int index)
{
    SendMessageW(Control(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // The selection changed as the operator's choice does.
    SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Control(id)));
}

HWND CWindowDriver::Focus() const
{
    GUITHREADINFO info{sizeof info};
    GetGUIThreadInfo(GetCurrentThreadId(), &info);
    return info.hwndFocus;
}

int CWindowDriver::FocusId() const
{
    const HWND focus = Focus();
    return focus ? GetDlgCtrlID(focus) : 0;
}

RECT CWindowDriver::ClientRect(int id) const
{
    RECT rect;
    GetWindowRect(Control(id), &rect);
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

int CWindowDriver::CountPixels(const RECT& area, COLORREF colour) const
{
    const HDC dc = GetDC(Window());
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            if (std::abs(GetRValue(c) - GetRValue(colour)) < 60 && std::abs(GetGValue(c) - GetGValue(colour)) < 60 &&
                std::abs(GetBValue(c) - GetBValue(colour)) < 60)
                ++count;
        }
    }
    ReleaseDC(Window(), dc);
    return count;
}

RECT DialogRect(HWND window, int x, int y, int width, int height)
{
    // As a template's controls are placed: the corner and the size each converted.
    RECT units = {x, y, width, height};
    MapDialogRect(window, &units);
    return {units.left, units.top, units.left + units.right, units.top + units.bottom};
}
