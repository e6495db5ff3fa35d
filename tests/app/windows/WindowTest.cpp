// The Win32 window under wine: made from the control table, driven through
// its messages, against the simulated chip in this process.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/model/ControlIds.h"
#include "app/model/DialogControls.h"
#include "app/model/WindowTitle.h"
#include "app/win32/Win32Text.h"
#include "procedures/InputChoices.h"
#include "tests/app/windows/CWindowDriver.h"
#include "tests/procedures/CProcedureTest.h"
#include "tests/support/CChipTest.h"
#include "tests/support/CTempFolder.h"

namespace {

// An index into the IDC_COMBO_E2PROM_SIZE list, not a byte count; the tests pair it with images of
// 1024 bytes.
constexpr int SIZE_1K = 0;
// The two colours VerdictPixels() counts: this one for a pass, RED for a fail.
constexpr COLORREF BLUE = RGB(0, 0, 255);
constexpr COLORREF RED = RGB(255, 0, 0);

// The buffer starts zeroed, so a failed call gives an empty name, which matches no kind in
// IsOfKind().
std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The low 16 bits mean different things in different window classes, so callers mask them and
// check them only for a class they expect.
LONG_PTR StyleOf(HWND window)
{
    return GetWindowLongPtrW(window, GWL_STYLE);
}

// The window class and the button style each kind is made of.
bool IsOfKind(HWND control, ControlKind kind)
{
    const std::wstring name = ClassOf(control);
    // Read for whatever control comes in, but it means something only for the class "Button"; the
    // cases for other classes leave it alone.
    const LONG_PTR type = StyleOf(control) & BS_TYPEMASK;
    switch (kind) {
    case ControlKind::GroupBox:
        return name == L"Button" && type == BS_GROUPBOX;
    case ControlKind::PushButton:
        // BS_PUSHBUTTON is 0, so this compares the whole masked type; a test for a set bit could
        // not tell it from the other button types.
        return name == L"Button" && type == BS_PUSHBUTTON;
    case ControlKind::RadioButton:
        return name == L"Button" && type == BS_AUTORADIOBUTTON;
    case ControlKind::Label:
    case ControlKind::StaticText:
        return name == L"Static";
    case ControlKind::TextField:
        return name == L"Edit";
    case ControlKind::DropDownList:
        // The combo box types are the numbers 1, 2 and 3 in the two lowest bits. CBS_DROPDOWNLIST
        // is 3, so both bits have to be compared; testing one of them would also accept CBS_SIMPLE
        // (1) or CBS_DROPDOWN (2).
        return name == L"ComboBox" && (StyleOf(control) & 3) == CBS_DROPDOWNLIST;
    case ControlKind::ProgressBar:
        return name == PROGRESS_CLASSW;
    }
    // Reached only by a kind that has no case above, so a newly added kind counts as a mismatch
    // until it gets one.
    return false;
}

// The right and bottom edges of a RECT lie outside it, so rectangles that merely touch do not
// overlap: 0 to 10 beside 10 to 20 gives false.
bool Overlap(const RECT& a, const RECT& b)
{
    RECT both;
    return IntersectRect(&both, &a, &b) != FALSE;
}

// Text for failure messages, corner by corner: {1, 2, 30, 40} becomes "1,2 30,40".
std::string Describe(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Gives a test a simulated chip and a window whose selected port leads to it. The window is made
// after the chip side is up and destroyed before it goes down, so a port in use does not vanish
// under the window.
class WindowTest : public CChipTest {
protected:
    void SetUp() override
    {
        // Has to come first: PortPath() below belongs to the chip side that this sets up.
        CChipTest::SetUp();
        // COM3 is only there to be listed. The second entry carries the simulator's path, and its
        // lower-case name lets the list test see the change to upper case.
        w = std::make_unique<CWindowDriver>(std::vector<CPortEntry>{{"COM3", "\\\\.\\COM3"}, {"sim", PortPath()}});
        ASSERT_TRUE(w->created);
        // Entry 1 is the simulator; without this choice the buttons would not work on the chip the
        // tests inspect.
        w->SelectEntry(IDC_COMBO_PORT, 1);
        ASSERT_TRUE(w->WaitIdle());
    }
    void TearDown() override
    {
        // The window goes first, while the chip and its port still exist.
        w.reset();
        CChipTest::TearDown();
    }

    // Loads a table of these characters through the button and the open-file dialog.
    bool LoadTable(const std::string& tableText)
    {
        std::string contents;
        // Cuts the text into lines of 64 characters, the last one shorter if need be; 2048
        // characters give 32 lines. Each line gets the same "0000 " in front, so the prefix does
        // not tell the lines apart and their order matters.
        for (std::size_t i = 0; i < tableText.size(); i += 64)
            contents += "0000 " + tableText.substr(i, 64) + "\n";
        // The answer is queued before the click, because the click is what opens the file dialog.
        // The counter gives each table of a test its own file name.
        w->Boxes().ChooseNext(temp.Write("table" + std::to_string(++tables) + ".txt", contents));
        // False when the click does not succeed or when the model did not accept the file, so
        // callers can assert on this alone.
        return w->Click(IDC_SELECT_TABLE_FILE) && w->Dlg().Model().m_bTableLoaded;
    }
    // Empty when no box has been seen, so a comparison fails plainly instead of reading the back
    // of an empty list.
    std::string LastBox() const
    {
        const std::vector<std::string> seen = w->Boxes().Seen();
        return seen.empty() ? std::string() : seen.back();
    }
    // Compares the whole recorded text, caption and message joined by "|". It does not matter when
    // the box came or what followed it.
    bool Saw(const std::string& box) const
    {
        // Kept in a local so that begin() and end() below belong to the same list.
        const std::vector<std::string> seen = w->Boxes().Seen();
        return std::find(seen.begin(), seen.end(), box) != seen.end();
    }
    // Looks only for the verdict's own colour inside that verdict's own rectangle, so 0 means the
    // word is not painted there.
    int VerdictPixels(bool pass) const
    {
        return w->CountPixels(w->Dlg().VerdictRect(pass), pass ? BLUE : RED);
    }

    // Held by pointer so that TearDown() can destroy the window before the base class takes the
    // chip down.
    std::unique_ptr<CWindowDriver> w;
    CTempFolder temp;
    int tables = 0;
};

// Goes through the table twice. Entries with an id are looked up by it and checked in detail;
// entries with id 0 cannot be looked up that way, so the second pass searches the window's
// children for their captions.
TEST_F(WindowTest, EveryControlOfTheTableIsMadeWithItsKindTextLimitPlaceAndState)
{
    const HWND window = w->Window();
    for (const CControlInfo& info : DialogControls()) {
        if (info.id == 0)
            continue;
        // Puts the entry's name into the failure messages of this round, which would otherwise not
        // say which control was wrong.
        SCOPED_TRACE(info.name);
        const HWND control = w->Control(info.id);
        // Stops the test here, since the checks below would question a null window.
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(IsOfKind(control, info.kind));
        // The table's numbers are dialog units. DialogRect() turns them into pixels for this
        // window, so the expected place is not tied to one font or resolution.
        const RECT want = DialogRect(window, info.x, info.y, info.width, info.height);
        const RECT got = w->ClientRect(info.id);
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.top, want.top);
        EXPECT_EQ(got.right, want.right);
        // A closed list is as high as its font makes it.
        if (info.kind != ControlKind::DropDownList)
            EXPECT_EQ(got.bottom, want.bottom);
        if (info.kind == ControlKind::PushButton || info.kind == ControlKind::RadioButton)
            EXPECT_EQ(w->Text(info.id), info.caption);
        if (info.kind == ControlKind::TextField) {
            EXPECT_EQ(w->Text(info.id), info.caption);
            // Compared only when the table gives a limit above 0; other fields keep whatever limit
            // the edit control has.
            const int limit = static_cast<int>(SendMessageW(control, EM_GETLIMITTEXT, 0, 0));
            if (info.limit > 0)
                EXPECT_EQ(limit, info.limit);
            // Both sides are reduced to true or false, because the table's flags and the ES_ bits
            // are separate sets whose values need not agree.
            EXPECT_EQ((StyleOf(control) & ES_READONLY) != 0, (info.style & STYLE_READ_ONLY) != 0);
            EXPECT_EQ((StyleOf(control) & ES_UPPERCASE) != 0, (info.style & STYLE_UPPER_CASE) != 0);
        }
        // No table is loaded yet, and these two buttons work on a loaded one; the verify test sees
        // IDC_VERIFY enabled after loading.
        const bool disabledAtStart = info.id == IDC_VERIFY || info.id == IDC_WRITE_TABLE;
        EXPECT_EQ(IsWindowEnabled(control) != FALSE, !disabledAtStart);
    }
    // The labels and group boxes carry the table's captions.
    for (const CControlInfo& info : DialogControls()) {
        if (info.id != 0)
            continue;
        bool found = false;
        // Children with id 0xFFFF share that id, so the caption has to tell them apart. Checking
        // the id as well keeps a button with the same text from passing as a label. The walk ends
        // at the first match.
        for (HWND child = GetWindow(window, GW_CHILD); child && !found; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t text[128] = {};
            GetWindowTextW(child, text, 128);
            found = GetDlgCtrlID(child) == 0xFFFF && Narrow(text) == info.caption;
        }
        EXPECT_TRUE(found) << info.caption;
    }
    // With FALSE as its first parameter PBM_GETRANGE answers the upper limit; TRUE would give the
    // lower one.
    EXPECT_EQ(SendMessageW(w->Control(IDC_PROGRESS), PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(SendMessageW(w->Control(IDC_PROGRESS), PBM_GETPOS, 0, 0), 0);
    // Version 6 of the common controls: only it answers this button message.
    SIZE ideal{};
    EXPECT_TRUE(SendMessageW(w->Control(IDC_DUMP), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
}

// Checks the fixed frame (it can be minimized but neither maximized nor resized), the client size,
// and the extra system menu entry together with the box it opens.
TEST_F(WindowTest, FrameTitleAndSystemMenu)
{
    const HWND window = w->Window();
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    EXPECT_EQ(Narrow(title), BuildWindowTitle());
    const LONG_PTR style = StyleOf(window);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    RECT client;
    GetClientRect(window, &client);
    // Converted from the origin, so right and bottom are the width and height and compare directly
    // with the client rectangle.
    const RECT whole = DialogRect(window, 0, 0, DIALOG_WIDTH_DLU, DIALOG_HEIGHT_DLU);
    EXPECT_EQ(client.right, whole.right);
    EXPECT_EQ(client.bottom, whole.bottom);

    // FALSE gets the menu as the window has it now. TRUE would reset it to the default and so drop
    // the added entry.
    const HMENU menu = GetSystemMenu(window, FALSE);
    wchar_t caption[64] = {};
    // The call returns the length of the text, which is 0 when the menu has no such entry.
    ASSERT_GT(GetMenuStringW(menu, IDM_ABOUTBOX, caption, 64, MF_BYCOMMAND), 0);
    EXPECT_EQ(Narrow(caption), "About talvik...");
    SendMessageW(window, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    // The box has to be over and recorded before LastBox() is asked for it.
    ASSERT_TRUE(w->WaitIdle());
    EXPECT_EQ(LastBox(), std::string("About talvik|") + CDialogModel::AboutText());
}

// Starts on IDC_SELECT_TABLE_FILE and presses Tab as often as TabOrder() has ids. The expected
// list is that order without the two disabled buttons, so TabOrder() has to begin with the
// starting control for the two to line up.
TEST_F(WindowTest, TabWalksTheTableOrderPastRadiosReadOnlyFieldsAndDisabledButtons)
{
    // USB clicked and back: a checked radio gets no tab stop.
    ASSERT_TRUE(w->Click(IDC_RADIO_USB));
    ASSERT_TRUE(w->Click(IDC_RADIO_UART));
    SetFocus(w->Control(IDC_SELECT_TABLE_FILE));
    std::vector<int> walk = {w->FocusId()};
    // With n ids this makes n presses, and the starting control brings the walk to n + 1 entries.
    for (std::size_t i = 1; i < TabOrder().size() + 1; ++i) {
        w->PressKey(VK_TAB);
        walk.push_back(w->FocusId());
    }
    std::vector<int> want;
    for (const int id : TabOrder()) {
        if (id != IDC_VERIFY && id != IDC_WRITE_TABLE)
            want.push_back(id);
    }
    // The two extra entries check that focus wraps round to the start and goes on from there.
    // Leaving out two buttons and adding two entries makes n again, so the resize cuts only the
    // walk's last step.
    want.push_back(IDC_SELECT_TABLE_FILE);
    want.push_back(want[1]);
    walk.resize(want.size());
    EXPECT_EQ(walk, want);
}

// Type() sends characters through the filter, while SetText() only prepares a field. The steps
// build on each other: the address field keeps its text from the first step to the last.
TEST_F(WindowTest, HexFilterLetsOnlyHexDigitsAndBackspaceIntoItsControls)
{
    w->SetText(IDC_EDIT_READ_E2PROM_ADDR, "");
    // The "e" comes out in upper case and the "g" is dropped, in the field and in the model's copy
    // alike.
    w->Type(IDC_EDIT_READ_E2PROM_ADDR, "5e0g");
    EXPECT_EQ(w->Text(IDC_EDIT_READ_E2PROM_ADDR), "5E0");
    EXPECT_EQ(w->Dlg().Model().Text(IDC_EDIT_READ_E2PROM_ADDR), "5E0");
    // The minus, the "x" and the blank are refused. The backspace gets through and takes one
    // character off the text the field started with, which leaves "0".
    w->Type(IDC_EDIT_READ_E2PROM_LEN, "-x \b");
    EXPECT_EQ(w->Text(IDC_EDIT_READ_E2PROM_LEN), "0");
    // Control characters (copy, cut, paste in a field) are consumed too.
    w->SetText(IDC_EDIT_WRITE_E2PROM_DATA, "");
    // \x16 is what Ctrl+V sends. The literal is split because "a" and "b" are hex digits and would
    // otherwise be read as part of the escape.
    w->Type(IDC_EDIT_WRITE_E2PROM_DATA, "\x16" "ab");
    EXPECT_EQ(w->Text(IDC_EDIT_WRITE_E2PROM_DATA), "AB");
    // The name field takes anything; its limit is the table's.
    w->SetText(IDC_EDIT_NAME, "");
    // Twenty characters are typed and the first sixteen stay, blank and minus included.
    w->Type(IDC_EDIT_NAME, "xyz q-12345678901234");
    EXPECT_EQ(w->Text(IDC_EDIT_NAME), "xyz q-1234567890");
    // An address field refuses a fifth character.
    w->Type(IDC_EDIT_READ_E2PROM_ADDR, "12");
    EXPECT_EQ(w->Text(IDC_EDIT_READ_E2PROM_ADDR), "5E01");
}

TEST_F(WindowTest, UsbDisablesBothListsAndKeepsPortAndSpeed)
{
    CDialogModel& model = w->Dlg().Model();
    // Entry 0 differs from entry 3, which is selected at the start, so a fall back to the starting
    // speed would show in the checks below.
    w->SelectEntry(IDC_COMBO_BAUD, 0);
    EXPECT_EQ(model.m_nBaud, 921600);
    ASSERT_TRUE(w->Click(IDC_RADIO_USB));
    EXPECT_EQ(model.m_linkKind, LINK_USB);
    EXPECT_FALSE(IsWindowEnabled(w->Control(IDC_COMBO_PORT)));
    EXPECT_FALSE(IsWindowEnabled(w->Control(IDC_COMBO_BAUD)));
    EXPECT_EQ(SendMessageW(w->Control(IDC_RADIO_USB), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(w->Control(IDC_RADIO_UART), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(model.m_nBaud, 921600);
    EXPECT_EQ(model.m_strPort, PortPath());
    ASSERT_TRUE(w->Click(IDC_RADIO_UART));
    EXPECT_EQ(model.m_linkKind, LINK_UART);
    EXPECT_TRUE(IsWindowEnabled(w->Control(IDC_COMBO_PORT)));
    // The tab walk test depends on this bit staying off after a click; otherwise the checked radio
    // would become a stop.
    EXPECT_FALSE(StyleOf(w->Control(IDC_RADIO_UART)) & WS_TABSTOP);
}

TEST_F(WindowTest, ListsShowTheTableEntriesInUpperCaseWhereAsked)
{
    // Returns the texts and the selected index as one pair, so a single comparison covers both.
    const auto entries = [this](int id) {
        std::vector<std::string> shown;
        const HWND list = w->Control(id);
        for (int i = 0; i < SendMessageW(list, CB_GETCOUNT, 0, 0); ++i) {
            wchar_t text[64] = {};
            // CB_GETLBTEXT is told no buffer size, so an entry may have at most 63 characters plus
            // the terminator.
            SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            shown.push_back(Narrow(text));
        }
        return std::make_pair(shown, static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0)));
    };
    // The second value is the entry selected at the start: 3 here and 2 for the size list.
    EXPECT_EQ(entries(IDC_COMBO_BAUD), std::make_pair(FindControl(IDC_COMBO_BAUD)->entries, 3));
    EXPECT_EQ(entries(IDC_COMBO_E2PROM_SIZE), std::make_pair(FindControl(IDC_COMBO_E2PROM_SIZE)->entries, 2));
    // These entries come from the ports SetUp() passed in, not from the control table. Only the
    // texts are compared, as SetUp() has already changed the selection.
    EXPECT_EQ(entries(IDC_COMBO_PORT).first, (std::vector<std::string>{"COM3", "SIM"}));
    w->SelectEntry(IDC_COMBO_E2PROM_SIZE, SIZE_1K);
    EXPECT_EQ(w->Dlg().Model().Selection(IDC_COMBO_E2PROM_SIZE), SIZE_1K);
}

// Measures the entries in the list's own font and compares the widest with the width of the
// dropped list, then checks that the closed box did not grow and that the tool tip holds the
// chosen entry in full.
TEST_F(WindowTest, PortListDropsDownWideEnoughForItsLongestEntryAndTellsTheChosenOneWhole)
{
    const HWND list = w->Control(IDC_COMBO_PORT);
    RECT box {};
    GetWindowRect(list, &box);
    const HDC dc = GetDC(list);
    // A DC from GetDC() starts with a default font, so the list's own font is selected first;
    // otherwise the widths would be those of another typeface.
    const HGDIOBJ font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    for (int i = 0; i < SendMessageW(list, CB_GETCOUNT, 0, 0); ++i) {
        wchar_t text[64] = {};
        // The return value is the length without the terminator, just what the measuring call
        // needs.
        const int n = static_cast<int>(SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text)));
        SIZE extent {};
        GetTextExtentPoint32W(dc, text, n, &extent);
        widest = std::max(widest, extent.cx);
    }
    // The old font goes back before the DC is released, since the list's font belongs to the
    // control and should not stay selected.
    SelectObject(dc, font);
    ReleaseDC(list, dc);
    EXPECT_GT(SendMessageW(list, CB_GETDROPPEDWIDTH, 0, 0), widest);
    RECT after {};
    GetWindowRect(list, &after);
    EXPECT_EQ(after.right - after.left, box.right - box.left) << "the closed box keeps its size";
    const int chosen = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
    ASSERT_GE(chosen, 0);
    wchar_t text[64] = {};
    SendMessageW(list, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(text));
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the tool tip begins with the entry. More text may follow it.
    EXPECT_EQ(w->Dlg().ListToolTip(IDC_COMBO_PORT).rfind(Narrow(text), 0), 0u);
}

// Runs a pass and then a fail in the same window, so the second half also shows that the first
// word is gone.
TEST_F(WindowTest, VerifyPaintsPassInBlueAndFailInRedClearOfEveryControl)
{
    EXPECT_EQ(VerdictPixels(true), 0);
    EXPECT_EQ(VerdictPixels(false), 0);
    const Bytes image = PatternImage(1024);
    Chip().SetEeprom(0, image);
    ASSERT_TRUE(LoadTable(TableOf(image)));
    EXPECT_TRUE(IsWindowEnabled(w->Control(IDC_VERIFY)));
    // The size is set to match the 1024-byte image, which is both in the chip and in the loaded
    // table.
    w->SelectEntry(IDC_COMBO_E2PROM_SIZE, SIZE_1K);
    ASSERT_TRUE(w->Click(IDC_VERIFY));
    EXPECT_EQ(w->Dlg().Model().m_nVerdict, VERDICT_PASS);
    EXPECT_EQ(w->Text(IDC_STATIC_RESULT), w->Dlg().Model().Text(IDC_STATIC_RESULT));
    // A lower bound rather than an exact count, because the number of coloured pixels depends on
    // the font and its drawing.
    EXPECT_GT(VerdictPixels(true), 10);

    std::string differing = TableOf(image);
    // Always ends up different and still a hex digit: an "A" becomes "B", anything else becomes
    // "A". One wrong digit has to be enough for a fail.
    differing[0] = differing[0] == 'A' ? 'B' : 'A';
    ASSERT_TRUE(LoadTable(differing));
    ASSERT_TRUE(w->Click(IDC_VERIFY));
    EXPECT_EQ(w->Dlg().Model().m_nVerdict, VERDICT_FAIL);
    EXPECT_GT(VerdictPixels(false), 10);
    EXPECT_EQ(VerdictPixels(true), 0) << "the old word is erased";
}

TEST_F(WindowTest, VerdictStaysClearOfEveryControlAtThisResolution)
{
    // Both words are tried because VerdictRect() is asked for each verdict separately.
    for (const bool pass : {true, false}) {
        const RECT verdict = w->Dlg().VerdictRect(pass);
        for (const CControlInfo& info : DialogControls()) {
            // A group box is a frame round other things, so lying inside one is no collision.
            if (info.kind == ControlKind::GroupBox)
                continue;
            // Taken from the table and not from the live control, so a drop-down list counts with
            // its table height.
            const RECT control = DialogRect(w->Window(), info.x, info.y, info.width, info.height);
            EXPECT_FALSE(Overlap(verdict, control)) << info.caption << info.name << ": " << Describe(control)
                                                    << " and the verdict " << Describe(verdict);
        }
    }
}

TEST_F(WindowTest, FileIsChosenThroughTheCommonDialog)
{
    const std::string path = temp.Write("chosen.txt", "0000 C0FFEE\n");
    // Queued before the click that opens the dialog.
    w->Boxes().ChooseNext(path);
    ASSERT_TRUE(w->Click(IDC_SELECT_TABLE_FILE));
    const std::vector<std::string> seen = w->Boxes().Seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "file dialog|E2PROM Table File:");
    EXPECT_TRUE(w->Dlg().Model().m_bTableLoaded);
    EXPECT_EQ(w->Text(IDC_STATIC_TABLE_FILE), path);
    // Cancelled: nothing loads.
    w->Boxes().ChooseNext(std::nullopt);
    ASSERT_TRUE(w->Click(IDC_SELECT_TABLE_FILE));
    // The table loaded above is gone too: cancelling takes the flag from true back to false.
    EXPECT_FALSE(w->Dlg().Model().m_bTableLoaded);
}

TEST_F(WindowTest, DisabledButtonsDoNothingAndClosingWaitsForTheTableWrite)
{
    // Wine runs a disabled button's click handler; the window does not.
    ASSERT_TRUE(w->Click(IDC_WRITE_TABLE));
    ASSERT_TRUE(w->Click(IDC_VERIFY));
    EXPECT_TRUE(w->Boxes().Seen().empty());
    EXPECT_EQ(Chip().CommandCount(), 0u);

    const Bytes image = PatternImage(1024);
    ASSERT_TRUE(LoadTable(TableOf(image)));
    w->SelectEntry(IDC_COMBO_E2PROM_SIZE, SIZE_1K);
    // Each write answered late: the write lasts well past the close asked for below.
    Chip().AddFault(SlowAnswers(0xFC27, 300));
    // Sent straight to the button, and then waited on only until the write has begun, because the
    // next steps have to happen while it is still running.
    SendMessageW(w->Control(IDC_WRITE_TABLE), BM_CLICK, 0, 0);
    ASSERT_TRUE(w->PumpUntil([this] { return w->Dlg().Model().IsTableWriting(); }));
    SendMessageW(w->Window(), WM_COMMAND, IDCANCEL, 0);
    const std::string refusal = std::string("talvik_app_win32_tests|") + CDialogModel::TABLE_WRITE_CLOSE_TEXT;
    // Waits until the refusal has been seen and also answered, so that no box is open when the
    // next button is pressed.
    ASSERT_TRUE(w->PumpUntil([&] { return Saw(refusal) && !w->Boxes().AnyOpen(); }));
    EXPECT_TRUE(IsWindow(w->Window()));
    // Another chip button is refused meanwhile (its box opens and is answered inside the click).
    SendMessageW(w->Control(IDC_READ_E2PROM), BM_CLICK, 0, 0);
    EXPECT_TRUE(Saw(std::string("talvik_app_win32_tests|") + CDialogModel::TABLE_WRITE_RUNNING_TEXT));
    // Lifts the delay so that the rest of the write can finish within the limit below.
    Chip().ClearFaults();
    ASSERT_TRUE(w->PumpUntil([this] { return !w->Dlg().Model().IsTableWriting(); }, 60000));
    ASSERT_TRUE(w->WaitIdle());
    // The whole image arrived, so neither the refused close nor the refused read cut the write
    // short.
    EXPECT_EQ(Chip().Eeprom(0, 1024), image);
}

// Fills the fields, clicks, and compares with the chip for EEPROM and name. Memory is checked by
// reading back through the window what it wrote.
TEST_F(WindowTest, FieldButtonsReadAndWriteTheChip)
{
    Chip().SetEeprom(0x10, {0x12, 0x34});
    w->SetText(IDC_EDIT_READ_E2PROM_ADDR, "0010");
    w->SetText(IDC_EDIT_READ_E2PROM_LEN, "02");
    ASSERT_TRUE(w->Click(IDC_READ_E2PROM));
    EXPECT_EQ(w->Text(IDC_EDIT_READ_E2PROM_DATA), "1234");

    w->SetText(IDC_EDIT_WRITE_E2PROM_ADDR, "0020");
    w->SetText(IDC_EDIT_WRITE_E2PROM_LEN, "03");
    w->SetText(IDC_EDIT_WRITE_E2PROM_DATA, "A1B2C3");
    ASSERT_TRUE(w->Click(IDC_WRITE_E2PROM));
    EXPECT_EQ(Chip().Eeprom(0x20, 3), (Bytes{0xA1, 0xB2, 0xC3}));

    w->SetText(IDC_EDIT_WRITE_MEM_ADDR, "5E10");
    w->SetText(IDC_EDIT_WRITE_MEM_LEN, "02");
    w->SetText(IDC_EDIT_WRITE_MEM_DATA, "BEEF");
    ASSERT_TRUE(w->Click(IDC_WRITE_MEMORY));
    w->SetText(IDC_EDIT_READ_MEM_ADDR, "5E10");
    w->SetText(IDC_EDIT_READ_MEM_LEN, "02");
    ASSERT_TRUE(w->Click(IDC_READ_MEMORY));
    EXPECT_EQ(w->Text(IDC_EDIT_READ_MEM_DATA), "BEEF");

    w->SetText(IDC_EDIT_NAME, "BENCH 7");
    ASSERT_TRUE(w->Click(IDC_CHANGE_NAME));
    // The name lies at EEPROM address 0x0B. Only the seven characters of "BENCH 7" are read, so
    // what follows them is not checked here.
    const Bytes name = Chip().Eeprom(0x0B, 7);
    EXPECT_EQ(std::string(name.begin(), name.end()), "BENCH 7");
    // None of these single reads and writes leaves the progress bar moved.
    EXPECT_EQ(SendMessageW(w->Control(IDC_PROGRESS), PBM_GETPOS, 0, 0), 0);
}

// One long run in which the steps follow from each other: the dump is loaded back as a table, the
// written table is what restoring has to change, and clearing comes last.
TEST_F(WindowTest, DumpTableWriteRestoreAndClearAgainstTheChip)
{
    const Bytes image = PatternImage(1024);
    Chip().SetEeprom(0, image);
    w->SelectEntry(IDC_COMBO_E2PROM_SIZE, SIZE_1K);
    const std::string dump = temp.Path("dump.txt");
    // The same path answers two dialogs, first as the file to dump into and then as the table to
    // load.
    w->Boxes().ChooseNext(dump);
    ASSERT_TRUE(w->Click(IDC_DUMP));
    ASSERT_TRUE(w->WaitIdle());
    // The dump loads back as a table that verifies.
    w->Boxes().ChooseNext(dump);
    ASSERT_TRUE(w->Click(IDC_SELECT_TABLE_FILE));
    ASSERT_TRUE(w->Click(IDC_VERIFY));
    EXPECT_EQ(w->Dlg().Model().m_nVerdict, VERDICT_PASS);

    // 1031 pattern bytes without their first 7 leave 1024, which fits the selected size.
    const Bytes other = PatternImage(1024 + 7);
    ASSERT_TRUE(LoadTable(TableOf(Bytes(other.begin() + 7, other.end()))));
    ASSERT_TRUE(w->Click(IDC_WRITE_TABLE));
    ASSERT_TRUE(w->PumpUntil([this] { return !w->Dlg().Model().IsTableWriting(); }, 60000));
    ASSERT_TRUE(w->WaitIdle());
    EXPECT_EQ(Chip().Eeprom(0, 1024), Bytes(other.begin() + 7, other.end()));
    // After a table write the bar stands at its upper limit.
    EXPECT_EQ(SendMessageW(w->Control(IDC_PROGRESS), PBM_GETPOS, 0, 0),
              SendMessageW(w->Control(IDC_PROGRESS), PBM_GETRANGE, FALSE, 0));

    // Declined: nothing is sent.
    const std::size_t before = Chip().CommandCount();
    // Counts for the next question only; the same click further down is let through and does send
    // commands.
    w->Boxes().AnswerNextNo();
    ASSERT_TRUE(w->Click(IDC_BACK_DEFAULT_512));
    EXPECT_EQ(Chip().CommandCount(), before);
    ASSERT_TRUE(w->Click(IDC_BACK_DEFAULT_512));
    EXPECT_GT(Chip().CommandCount(), before);
    // Checks only that the contents changed, not what the defaults are.
    EXPECT_NE(Chip().Eeprom(0, 1024), Bytes(other.begin() + 7, other.end()));

    // 0x400 is 1024, the first byte of the range cleared next. The 0x5A bytes make sure there is
    // something there to erase.
    Chip().SetEeprom(0x400, Bytes(16, 0x5A));
    ASSERT_TRUE(w->Click(IDC_CLEAR_LOWER_3K));
    // 3072 bytes from 0x400 reach up to 0xFFF, and all of them have to read 0xFF.
    EXPECT_EQ(Chip().Eeprom(0x400, 3072), Bytes(3072, 0xFF)) << LastBox();
}

// This thread owns the window, so it has to keep pumping messages while the three workers wait for
// their boxes to be answered.
TEST_F(WindowTest, BoxesFromOtherThreadsOpenOnTheWindowsThreadOneAfterAnother)
{
    CQueuedOperator& op = w->Dlg().Operator();
    // Counted up by the workers after their call returns and read here while pumping, hence
    // atomic.
    std::atomic<int> done{0};
    std::thread first([&] { op.Plain("one"); ++done; });
    ASSERT_TRUE(w->PumpUntil([this] { return w->Boxes().Seen().size() == 1; }));
    // Asked while "one" may still be open: each waits its turn.
    std::thread second([&] { op.Warning("two"); ++done; });
    std::thread third([&] { op.Plain("three", "caption"); ++done; });
    // The result is kept and asserted only after the joins: a failed ASSERT leaves the function,
    // and destroying a thread that is not joined ends the whole process.
    const bool all = w->PumpUntil([&] { return done == 3; });
    first.join();
    second.join();
    third.join();
    ASSERT_TRUE(all);
    std::vector<std::string> seen = w->Boxes().Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "talvik_app_win32_tests|one");
    // "two" and "three" are asked from separate threads and may come in either order, so only the
    // first box has a fixed place. Sorted, "caption" comes before "talvik".
    std::sort(seen.begin() + 1, seen.end());
    EXPECT_EQ(seen[1], "caption|three");
    EXPECT_EQ(seen[2], "talvik_app_win32_tests|two");
}

} // namespace
