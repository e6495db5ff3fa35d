/*
 * Shows the dialog model in a Win32 window: the model holds the state, and this class copies it
 * into the controls and passes clicks, edits and choices back. Window messages come in through
 * DialogProc and OnMessage; the model's changes come through ControlChanged, which raises a flag
 * so that the notifications it causes are not taken for the operator's. Work from other threads
 * reaches the window through a queue guarded by m_postMutex. Create has to succeed before Run has
 * anything to do, and at the end the operator is shut down before the model goes.
 */
#include "app/win32/CTalvikDlg.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/model/ControlIds.h"
#include "app/model/DialogControls.h"
#include "app/model/VerdictColour.h"
#include "app/model/WindowTitle.h"
#include "app/win32/DialogTemplate.h"
#include "app/win32/Win32Text.h"

namespace {

// The icon resource of the executable.
constexpr int IDR_MAINFRAME = 128;
constexpr int VERDICT_POINTS = 15;
const wchar_t* const VERDICT_FONT = L"Verdana";
constexpr std::size_t PATH_CAPACITY = 32768;

// Covers the keyboard and the mouse over both the client area and the frame, so a locked window
// cannot be dragged by its title bar either.
bool IsInputMessage(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

// The program file's name without folder and extension: "C:\tools\talvik.exe" gives "talvik".
std::wstring ApplicationName()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, n);
    const std::size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        name.erase(0, slash + 1);
    const std::size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos)
        name.erase(dot);
    return name;
}

} // namespace

// The constructing thread is recorded in m_threadId. Create and Run belong on the same thread,
// since a window's messages arrive only in the thread that made it.
CTalvikDlg::CTalvikDlg(const CPortSource& ports)
    : m_ports(ports), m_threadId(GetCurrentThreadId()), m_progressBar(*this)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    m_hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                            GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
    m_hSmallIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    // Made before the model, which is constructed with a reference to it.
    m_operator = std::make_unique<CQueuedOperator>(
        [this](std::function<void()> change) { PostToWindow(std::move(change)); }, [this] { return IsOnWindowThread(); },
        [this](MessageKind kind, const std::string& text, const std::string& title) { return ShowBox(kind, text, title); },
        Narrow(ApplicationName()));
    // The lambda reads m_hwnd when it is called; at this point there is no window yet.
    m_fileChooser = [this](const std::string& title, std::string& path) { return ChooseTextFile(m_hwnd, title, path); };
    m_model = std::make_unique<CDialogModel>(static_cast<CDialogView&>(*this), *m_operator, m_progressBar, m_ports);
}

CTalvikDlg::~CTalvikDlg()
{
    // Waiting boxes are answered No, so no worker waits for a window that is gone.
    m_operator->Shutdown();
    // Sends WM_DESTROY, so OnDestroy runs inside this call. The model must still exist, as
    // OnMessage may ask it while the window goes.
    if (m_hwnd)
        DestroyWindow(m_hwnd);
    m_model.reset(); // joins the workers
    // Taken only after the workers are joined: one that is still posting a change needs this mutex
    // to finish.
    std::lock_guard lock(m_postMutex);
    m_gone = true;
    m_posted.clear();
}

bool CTalvikDlg::Create()
{
    const std::vector<unsigned short> words = BuildDialogTemplate(WINDOW_CAPTION);
    // The template must be DWORD aligned: a vector's storage is.
    const auto* dialogTemplate = reinterpret_cast<const DLGTEMPLATE*>(words.data());
    // WM_INITDIALOG is handled inside this call, so the controls are already filled when it
    // returns. The pointer to this object travels as the parameter of that message.
    m_hwnd = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate, nullptr, DialogProc,
                                        reinterpret_cast<LPARAM>(this));
    if (!m_hwnd)
        return false;
    ShowWindow(m_hwnd, SW_SHOW);
    UpdateWindow(m_hwnd);
    return true;
}

void CTalvikDlg::Run()
{
    MSG msg;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error, and both end the loop. So does
    // OnDestroy, by clearing m_hwnd.
    while (m_hwnd && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (PreTranslateMessage(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool CTalvikDlg::PreTranslateMessage(MSG& msg)
{
    if (!m_hwnd)
        return false;
    const bool forThisWindow = msg.hwnd == m_hwnd || IsChild(m_hwnd, msg.hwnd);
    // While a procedure runs the window paints but takes no input; message boxes take it as usual.
    if (forThisWindow && m_model->IsInputLocked() && IsInputMessage(msg.message))
        return true;
    // A key press comes back through the queue as WM_CHAR, so a character can be dropped here
    // before the control sees it. In field 1025 a 'g' stops here, while an 'a' goes on.
    if (msg.message == WM_CHAR) {
        const HWND focus = GetFocus();
        if (focus && (focus == m_hwnd || IsChild(m_hwnd, focus))) {
            // A list's edit part or its button still belongs to the list: the control with an ID is the one it sits in.
            HWND control = focus;
            while (control && GetParent(control) != m_hwnd)
                control = GetParent(control);
            if (control && IsHexFilteredId(GetDlgCtrlID(control)) && !IsHexCharacter(static_cast<char32_t>(msg.wParam)))
                return true;
        }
    }
    // Handles Tab, Enter and Escape. It also dispatches the messages it takes, so Run must not
    // dispatch them a second time.
    return IsDialogMessageW(m_hwnd, &msg) != FALSE;
}

// Measures the word in the font PaintVerdict uses. Font, words and corner must stay the same in
// both, or the rectangle no longer fits what is painted.
RECT CTalvikDlg::VerdictRect(bool pass) const
{
    RECT corner = {VERDICT_X_DLU, VERDICT_Y_DLU, 0, 0};
    MapDialogRect(m_hwnd, &corner);
    const HDC dc = GetDC(m_hwnd);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    // A negative height sets the size of the characters themselves, without the leading: 15 points
    // at 96 dpi give 15 * 96 / 72 = 20 pixels.
    const HFONT font = CreateFontW(-MulDiv(VERDICT_POINTS, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                   DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH, VERDICT_FONT);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, pass ? L"Pass" : L"Fail", 4, &size);
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(m_hwnd, dc);
    return {corner.left, corner.top, corner.left + size.cx, corner.top + size.cy};
}

// What the model changed, shown.

void CTalvikDlg::ControlChanged(int id)
{
    const CControlInfo* info = FindControl(id);
    const HWND control = Control(id);
    if (!info || !control)
        return;
    const CControlState& state = m_model->State(id);
    // Writing to a control can send notifications such as EN_CHANGE straight back to OnCommand,
    // which ignores them while this flag is up. The former value is restored at the end, so a
    // nested call does not lower the flag too early.
    const bool showing = std::exchange(m_showingModel, true);
    EnableWindow(control, state.enabled);
    switch (info->kind) {
    case ControlKind::RadioButton:
        SendMessageW(control, BM_SETCHECK, state.checked ? BST_CHECKED : BST_UNCHECKED, 0);
        // Checking a radio gives it a tab stop; the radios stay out of the Tab walk.
        SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) & ~WS_TABSTOP);
        break;
    case ControlKind::TextField:
        // EM_SETLIMITTEXT takes 0 as the control's own maximum, not as a ban on typing.
        SendMessageW(control, EM_SETLIMITTEXT, state.limit > 0 ? state.limit : 0, 0);
        // Setting a text puts the caret back at the start, so a field that already shows the right
        // text is left alone.
        if (ControlText(id) != state.text)
            SetWindowTextW(control, Widen(state.text).c_str());
        break;
    case ControlKind::StaticText:
        if (ControlText(id) != state.text)
            SetWindowTextW(control, Widen(state.text).c_str());
        break;
    case ControlKind::DropDownList: {
        std::vector<std::wstring> shown;
        // The list's present entries are read back and compared, so it is emptied and refilled
        // only when they differ from the model's.
        const int count = static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // The length excludes the terminating null, which lands on the string's own
            // terminator.
            std::wstring entry(static_cast<std::size_t>(SendMessageW(control, CB_GETLBTEXTLEN, i, 0)), L'\0');
            SendMessageW(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()));
            shown.push_back(entry);
        }
        std::vector<std::wstring> wanted;
        for (const std::string& entry : state.entries) {
            std::wstring wide = Widen(entry);
            // An upper-case list holds its entries in upper case. Without the same change here, a
            // name with small letters would never match and the list would be refilled on every
            // call.
            if (info->style & STYLE_UPPER_CASE)
                CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
            wanted.push_back(wide);
        }
        if (shown != wanted) {
            SendMessageW(control, CB_RESETCONTENT, 0, 0);
            // An upper-case list changes the text it is given in place: hand it a copy.
            for (std::wstring entry : wanted)
                SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.data()));
        }
        // Also restores the choice after a refill, which leaves nothing selected. A selection of
        // -1 clears it.
        if (static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)) != state.selection)
            SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(state.selection), 0);
        FitDropDown(id, wanted);
        break;
    }
    default:
        break;
    }
    m_showingModel = showing;
}

// The drop-down opens wide enough for its longest entry, so a long name (a
// "SIMULATED-CHIP-1", a long device name) is read whole; the closed box keeps
// the size of the layout and shows its entry whole, with what a USB adapter
// says of itself, as the tool tip.
void CTalvikDlg::FitDropDown(int id, const std::vector<std::wstring>& entries)
{
    const HWND list = Control(id);
    const HDC dc = GetDC(list);
    // A fresh device context has the system font, so the list's own font is selected for
    // measuring. The variable keeps the previous font, which is put back below.
    const HGDIOBJ font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    for (const std::wstring& entry : entries) {
        SIZE extent {};
        GetTextExtentPoint32W(dc, entry.c_str(), static_cast<int>(entry.size()), &extent);
        widest = std::max(widest, extent.cx);
    }
    TEXTMETRICW metrics {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, font);
    ReleaseDC(list, dc);
    // The entries' margins, the frame and a scroll bar that a long list may need;
    // a width below the box's own leaves the box's.
    const int margins = 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL) + 2 * metrics.tmAveCharWidth;
    SendMessageW(list, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest + margins), 0);

    // Without a tool tip window the list still gets its width, just no tip.
    if (!m_toolTip)
        return;
    std::wstring tip = Widen(ListToolTip(id));
    TTTOOLINFOW tool {};
    tool.cbSize = sizeof tool;
    // The tool is the list's window itself, and TTF_SUBCLASS lets the tool tip watch its mouse
    // messages without the dialog passing them on.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = m_hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(list);
    tool.lpszText = tip.data();
    if (!SendMessageW(m_toolTip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) {
        tool.lpszText = tip.data();
        SendMessageW(m_toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    } else {
        tool.lpszText = tip.data();
        SendMessageW(m_toolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

std::string CTalvikDlg::ListToolTip(int id) const
{
    const CControlState& state = m_model->State(id);
    if (state.selection < 0 || state.selection >= static_cast<int>(state.entries.size()))
        return std::string();
    const std::size_t at = static_cast<std::size_t>(state.selection);
    std::string tip = state.entries[at];
    // toolTips may hold fewer items than entries, so the index is checked again; an entry without
    // a text of its own shows just its name.
    if (at < state.toolTips.size() && !state.toolTips[at].empty())
        tip += "\n" + state.toolTips[at];
    return tip;
}

void CTalvikDlg::VerdictChanged()
{
    // The whole face, erased first, so the old word goes with it.
    RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CTalvikDlg::BusyChanged()
{
    // Changes the cursor at once, since WM_SETCURSOR comes only when the mouse moves. That message
    // then keeps the wait cursor while input is locked.
    SetCursor(LoadCursorW(nullptr, m_model->IsInputLocked() ? IDC_WAIT : IDC_ARROW));
}

bool CTalvikDlg::ChooseFile(const std::string& title, std::string& path)
{
    return m_fileChooser(title, path);
}

bool CTalvikDlg::ChooseTextFile(HWND owner, const std::string& title, std::string& path)
{
    // The dialog reads the buffer as the initial file name, so the nulls mean none, and writes the
    // chosen path into it.
    std::wstring file(PATH_CAPACITY, L'\0');
    const std::wstring caption = Widen(title);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    // Pairs of shown text and pattern, each ended by a null; an empty string ends the list.
    dialog.lpstrFilter = L"TXT Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = caption.c_str();
    // A dump may name a file that does not exist yet; nothing asks before an existing one is named.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // Cancel and an error both end here, with path unchanged.
    if (!GetOpenFileNameW(&dialog))
        return false;
    // The string still has its full capacity, so it is cut at the first null before it is
    // converted.
    file.resize(wcslen(file.c_str()));
    path = PathFromWide(file);
    return true;
}

void CTalvikDlg::PostToWindow(std::function<void()> change)
{
    std::lock_guard lock(m_postMutex);
    // Without a window the change is dropped. OnDestroy clears m_hwnd under the same mutex, so the
    // handle stays valid from this check to the PostMessageW below.
    if (m_gone || !m_hwnd)
        return;
    m_posted.push_back(std::move(change));
    // One message is enough for everything queued before it is handled.
    if (m_posted.size() == 1)
        PostMessageW(m_hwnd, WM_POSTED_CHANGES, 0, 0);
}

void CTalvikDlg::RunPostedChanges()
{
    // Keeps one message under way as long as the queue is not empty. With A and B queued, only A's
    // arrival posted a message; handling it takes A out, posts another for B and then runs A.
    std::function<void()> change;
    {
        std::lock_guard lock(m_postMutex);
        if (m_posted.empty())
            return;
        change = std::move(m_posted.front());
        m_posted.pop_front();
        // One change a message: the next may come while this one's box is open, and keeps its turn.
        if (!m_posted.empty())
            PostMessageW(m_hwnd, WM_POSTED_CHANGES, 0, 0);
    }
    // Runs with the mutex released. The change may open a box, whose message loop handles further
    // posted messages, or post a change itself, and both need the mutex.
    change();
}

void CTalvikDlg::CProgressBar::SetRange(int low, int high)
{
    // Queued, so a worker goes on without waiting for the window to draw. Range and position share
    // the one queue and therefore arrive in the order they were set.
    m_dlg.PostToWindow([this, low, high] {
        SendMessageW(m_dlg.Control(IDC_PROGRESS), PBM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
    });
}

void CTalvikDlg::CProgressBar::SetPos(int pos)
{
    m_dlg.PostToWindow([this, pos] { SendMessageW(m_dlg.Control(IDC_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(pos), 0); });
}

bool CTalvikDlg::ShowBox(MessageKind kind, const std::string& text, const std::string& title)
{
    UINT type = MB_OK;
    switch (kind) {
    case MessageKind::Plain:
        break;
    case MessageKind::Warning:
        type = MB_OK | MB_ICONWARNING;
        break;
    case MessageKind::Error:
        type = MB_OK | MB_ICONERROR;
        break;
    case MessageKind::Question:
        type = MB_YESNO | MB_ICONQUESTION;
        break;
    }
    // Without a window the box is still shown, only with no owner.
    const HWND owner = m_hwnd && IsWindow(m_hwnd) ? m_hwnd : nullptr;
    // Only Yes counts as true; the OK of the other kinds and a box that could not be shown both
    // give false.
    return MessageBoxW(owner, Widen(text).c_str(), Widen(title).c_str(), type) == IDYES;
}

std::string CTalvikDlg::ControlText(int id) const
{
    const HWND control = Control(id);
    // One character more for the null that GetWindowTextW writes. The resize then cuts the string
    // to the count it copied, which excludes that null.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return Narrow(text);
}

// The window's messages.

INT_PTR CALLBACK CTalvikDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* dlg = reinterpret_cast<CTalvikDlg*>(lParam);
        // Stored with the window so that later messages find their object. m_hwnd is set here too,
        // because OnInitDialog needs it before Create has received the handle.
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        dlg->m_hwnd = hwnd;
        dlg->OnInitDialog();
        return FALSE; // the focus is set
    }
    auto* dlg = reinterpret_cast<CTalvikDlg*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when no object is stored
    // yet.
    if (!dlg)
        return FALSE;
    return dlg->OnMessage(message, wParam, lParam);
}

void CTalvikDlg::OnInitDialog()
{
    SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
    if (const HMENU menu = GetSystemMenu(m_hwnd, FALSE)) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        for (const CMenuEntry& entry : SystemMenuEntries())
            AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(entry.id), Widen(entry.caption).c_str());
    }
    // Made before the controls are filled below, because FitDropDown registers the lists with it.
    // TTS_NOPREFIX keeps an '&' in a name visible.
    m_toolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (m_toolTip) // several lines: the name, then what the adapter says of itself
        SendMessageW(m_toolTip, TTM_SETMAXTIPWIDTH, 0, 800);
    // Labels and group boxes share the id 0, so it names no single control. The progress bar is
    // driven by CProgressBar instead.
    for (const CControlInfo& info : DialogControls()) {
        if (info.id != 0 && info.kind != ControlKind::ProgressBar)
            ControlChanged(info.id);
    }
    m_model->OnInitDialog();
    SetWindowTextW(m_hwnd, Widen(BuildWindowTitle()).c_str());
    SetFocus(Control(IDC_SELECT_TABLE_FILE));
}

INT_PTR CTalvikDlg::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of this wParam itself, so they are masked off before
        // comparing. The command's id must have them clear, as 0x0010 does.
        if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
            m_model->OnSysCommand(IDM_ABOUTBOX);
            return TRUE;
        }
        // Leaves moving, sizing, closing and the rest of the system menu to the default handling.
        return FALSE;
    case WM_PAINT:
        OnPaint();
        return TRUE;
    case WM_QUERYDRAGICON:
        // One of the few messages whose result a dialog procedure returns directly.
        return reinterpret_cast<INT_PTR>(m_hIcon);
    case WM_SETCURSOR:
        if (m_model->IsInputLocked()) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            // The return value only says that the message was handled; its result goes into
            // DWLP_MSGRESULT. TRUE there keeps the default handling from setting the arrow again.
            SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    case WM_POSTED_CHANGES:
        RunPostedChanges();
        return TRUE;
    case WM_DESTROY:
        OnDestroy();
        return TRUE;
    default:
        return FALSE;
    }
}

void CTalvikDlg::OnCommand(int id, int code)
{
    if (id == IDOK)
        return; // Enter in a field or a list: the dialog's OK, which never closes the window
    if (id == IDCANCEL) {
        // Escape, the close box and Close: refused while a procedure works with the window and the chip.
        if (m_model->MayClose())
            DestroyWindow(m_hwnd);
        return;
    }
    const CControlInfo* info = FindControl(id);
    if (!info || m_showingModel)
        return;
    switch (info->kind) {
    case ControlKind::PushButton:
        if (code == BN_CLICKED)
            m_model->Click(id);
        break;
    case ControlKind::RadioButton:
        if (code == BN_CLICKED) {
            m_model->Click(id);
            // The button checked itself; the model says which is on (also after a click it refused).
            ControlChanged(IDC_RADIO_UART);
            ControlChanged(IDC_RADIO_USB);
        }
        break;
    case ControlKind::TextField:
        if (code == EN_CHANGE)
            m_model->EditText(id, ControlText(id));
        break;
    case ControlKind::DropDownList:
        if (code == CBN_SELCHANGE)
            m_model->ChooseEntry(id, static_cast<int>(SendMessageW(Control(id), CB_GETCURSEL, 0, 0)));
        break;
    default:
        break;
    }
}

void CTalvikDlg::OnPaint()
{
    PAINTSTRUCT paint;
    // Needed even when nothing is drawn with this context: BeginPaint validates the update region,
    // and without it WM_PAINT would keep coming.
    const HDC dc = BeginPaint(m_hwnd, &paint);
    if (IsIconic(m_hwnd)) {
        RECT client;
        GetClientRect(m_hwnd, &client);
        // Centres the icon, rounding an odd remainder up: a width of 41 and an icon of 32 give (41
        // - 32 + 1) / 2 = 5.
        const int x = (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
        DrawIcon(dc, x, y, m_hIcon);
        EndPaint(m_hwnd, &paint);
        return;
    }
    EndPaint(m_hwnd, &paint);
    // The whole client area, not only the part being repainted.
    const HDC face = GetDC(m_hwnd);
    PaintVerdict(face);
    ReleaseDC(m_hwnd, face);
}

void CTalvikDlg::PaintVerdict(HDC dc)
{
    const VerifyVerdict verdict = m_model->m_nVerdict;
    if (verdict == VERDICT_NONE)
        return;
    const bool pass = verdict == VERDICT_PASS;
    const HFONT font = CreateFontW(-MulDiv(VERDICT_POINTS, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL,
                                   FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   DEFAULT_QUALITY, DEFAULT_PITCH, VERDICT_FONT);
    // If the font cannot be made, the word is drawn in the context's current font and there is
    // nothing to put back.
    const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    // Asked for at each painting, so the word's colour follows the system's present face colour.
    const COLORREF faceColour = GetSysColor(COLOR_BTNFACE);
    const CRgb colour = VerdictColour(verdict, {GetRValue(faceColour), GetGValue(faceColour), GetBValue(faceColour)});
    SetTextColor(dc, RGB(colour.red, colour.green, colour.blue));
    RECT corner = {VERDICT_X_DLU, VERDICT_Y_DLU, 0, 0};
    MapDialogRect(m_hwnd, &corner);
    TextOutW(dc, corner.left, corner.top, pass ? L"Pass" : L"Fail", 4);
    if (font) {
        SelectObject(dc, old);
        DeleteObject(font);
    }
}

void CTalvikDlg::OnDestroy()
{
    {
        std::lock_guard lock(m_postMutex);
        // From here on PostToWindow drops what it is given, and changes still waiting are
        // discarded unrun.
        m_gone = true;
        m_posted.clear();
        m_hwnd = nullptr;
    }
    // Called after the mutex is released, because a worker let go by it may post another change at
    // once.
    m_operator->Shutdown();
    // WM_QUIT would end whichever message loop of this thread reads it next, so it is posted only
    // on request.
    if (m_quitWhenGone)
        PostQuitMessage(0);
}
