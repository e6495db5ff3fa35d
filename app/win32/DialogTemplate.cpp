#include "app/win32/DialogTemplate.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "app/model/DialogControls.h"
#include "app/win32/Win32Text.h"

namespace {

// The predefined window classes a template names by number.
constexpr WORD CLASS_BUTTON = 0x0080;
constexpr WORD CLASS_EDIT = 0x0081;
constexpr WORD CLASS_STATIC = 0x0082;
constexpr WORD CLASS_COMBOBOX = 0x0085;

const wchar_t* const DIALOG_FONT = L"MS Shell Dlg";
constexpr WORD DIALOG_FONT_POINTS = 8;

class CTemplateWriter {
public:
    void Word(WORD word) { m_words.push_back(word); }
    void Dword(DWORD value)
    {
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    void String(const std::wstring& text)
    {
        for (const wchar_t c : text)
            Word(static_cast<WORD>(c));
        Word(0);
    }
    void AlignToDword()
    {
        if (m_words.size() % 2 != 0)
            Word(0);
    }
    std::vector<unsigned short> Take() { return std::move(m_words); }

private:
    std::vector<unsigned short> m_words;
};

DWORD StyleOf(const CControlInfo& info, bool inTabWalk, bool groupStart)
{
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (inTabWalk)
        style |= WS_TABSTOP;
    if (groupStart)
        style |= WS_GROUP;
    if (info.style & STYLE_DISABLED)
        style |= WS_DISABLED;
    switch (info.kind) {
    case ControlKind::GroupBox:
        return style | BS_GROUPBOX;
    case ControlKind::Label:
        return style | SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX;
    case ControlKind::PushButton:
        return style | BS_PUSHBUTTON | BS_MULTILINE;
    case ControlKind::RadioButton:
        return style | BS_AUTORADIOBUTTON;
    case ControlKind::TextField:
        style |= ES_AUTOHSCROLL;
        if (info.style & STYLE_UPPER_CASE)
            style |= ES_UPPERCASE;
        if (info.style & STYLE_READ_ONLY)
            style |= ES_READONLY;
        return style;
    case ControlKind::DropDownList:
        style |= CBS_DROPDOWNLIST | WS_VSCROLL;
        if (info.style & STYLE_UPPER_CASE)
            style |= CBS_UPPERCASE;
        return style;
    case ControlKind::StaticText:
        return style | SS_LEFT | SS_NOPREFIX | SS_SUNKEN | (info.style & STYLE_WRAPS ? SS_EDITCONTROL : SS_LEFTNOWORDWRAP);
    case ControlKind::ProgressBar:
        return style;
    }
    return style;
}

void WriteClass(CTemplateWriter& out, ControlKind kind)
{
    switch (kind) {
    case ControlKind::GroupBox:
    case ControlKind::PushButton:
    case ControlKind::RadioButton:
        out.Word(0xFFFF);
        out.Word(CLASS_BUTTON);
        return;
    case ControlKind::Label:
    case ControlKind::StaticText:
        out.Word(0xFFFF);
        out.Word(CLASS_STATIC);
        return;
    case ControlKind::TextField:
        out.Word(0xFFFF);
        out.Word(CLASS_EDIT);
        return;
    case ControlKind::DropDownList:
        out.Word(0xFFFF);
        out.Word(CLASS_COMBOBOX);
        return;
    case ControlKind::ProgressBar:
        out.String(PROGRESS_CLASSW);
        return;
    }
}

// The controls in the order of the template: the Tab walk first, then the rest as the table has them.
std::vector<const CControlInfo*> TemplateOrder()
{
    std::vector<const CControlInfo*> order;
    for (const int id : TabOrder())
        order.push_back(FindControl(id));
    for (const CControlInfo& info : DialogControls()) {
        if (std::find(order.begin(), order.end(), &info) == order.end())
            order.push_back(&info);
    }
    return order;
}

} // namespace

std::vector<unsigned short> BuildDialogTemplate(const std::string& title)
{
    const std::vector<const CControlInfo*> controls = TemplateOrder();
    const std::vector<int>& tabWalk = TabOrder();
    CTemplateWriter out;
    // A fixed frame with a caption, the system menu and a minimise button.
    out.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT | DS_MODALFRAME | DS_3DLOOK);
    out.Dword(WS_EX_APPWINDOW);
    out.Word(static_cast<WORD>(controls.size()));
    out.Word(0);
    out.Word(0);
    out.Word(DIALOG_WIDTH_DLU);
    out.Word(DIALOG_HEIGHT_DLU);
    out.Word(0); // no menu
    out.Word(0); // the dialog class
    out.String(Widen(title));
    out.Word(DIALOG_FONT_POINTS);
    out.String(DIALOG_FONT);

    const CControlInfo* previous = nullptr;
    for (const CControlInfo* info : controls) {
        out.AlignToDword();
        const bool inTabWalk = std::find(tabWalk.begin(), tabWalk.end(), info->id) != tabWalk.end();
        // The radios form one group, so the arrow keys move between them; every other control is a group of its own.
        const bool groupStart = !(info->kind == ControlKind::RadioButton && previous &&
                                  previous->kind == ControlKind::RadioButton);
        const DWORD exStyle = info->kind == ControlKind::TextField ? WS_EX_CLIENTEDGE : 0;
        out.Dword(StyleOf(*info, inTabWalk, groupStart));
        out.Dword(exStyle);
        out.Word(static_cast<WORD>(info->x));
        out.Word(static_cast<WORD>(info->y));
        out.Word(static_cast<WORD>(info->width));
        out.Word(static_cast<WORD>(info->height + (info->kind == ControlKind::DropDownList ? LIST_DROP_DLU : 0)));
        out.Word(static_cast<WORD>(info->id == 0 ? 0xFFFF : info->id));
        WriteClass(out, info->kind);
        // A list's entries and a text field's content come from the model, not from the template.
        const bool captioned = info->kind != ControlKind::TextField && info->kind != ControlKind::DropDownList;
        out.String(captioned ? Widen(info->caption) : std::wstring());
        out.Word(0); // no creation data
        previous = info;
    }
    return out.Take();
}
