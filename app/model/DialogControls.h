#pragma once

#include <string>
#include <vector>

// The window's controls as data: every view builds itself from this table.

// The window's size in dialog units.
constexpr int DIALOG_WIDTH_DLU = 320;
constexpr int DIALOG_HEIGHT_DLU = 381;

// The window's caption as the dialog defines it.
inline constexpr const char* WINDOW_CAPTION = "E2PROM tool (internal use)";

enum class ControlKind { GroupBox, Label, PushButton, RadioButton, TextField, DropDownList, StaticText, ProgressBar };

// Style bits of a control.
enum ControlStyle : unsigned {
    STYLE_NONE = 0,
    STYLE_UPPER_CASE = 1 << 0, // shows its text (or its entries) in upper case
    STYLE_READ_ONLY = 1 << 1,  // the operator can select and copy its text, not change it
    STYLE_NO_TAB = 1 << 2,     // takes no focus by Tab
    STYLE_DISABLED = 1 << 3,   // disabled when the window is made
    STYLE_WRAPS = 1 << 4,      // a static text that wraps over several lines
};

struct CControlInfo {
    int id;                           // 0 for labels and group boxes
    ControlKind kind;
    std::string caption;              // the caption, or a text field's initial content
    int x, y, width, height;          // dialog units
    unsigned style;
    int limit;                        // a text field's character limit, a progress bar's upper end; 0: none
    std::string name;                 // what assistive tools call it
    std::vector<std::string> entries; // a list's fixed entries, in order
    int selection;                    // a list's entry selected at start, -1 for none
};

// Where the bands of the window lie, in dialog units, top to bottom.
struct CDialogBands {
    int fileButtonY;       // "Select E2PROM Table File"
    int fileLineY;         // the label "E2PROM File:" and the path
    int filePathX;         // the path's left edge; it ends at the window's right margin
    int actionY;           // "E2PROM Dump", "E2PROM Verify", "Write Table" and the result text
    int resultX;           // the result text's left edge; it ends at the right margin
    int maintenanceTop;    // the maintenance box
    int maintenanceBottom;
    int fieldBoxTop;       // the field box; it ends at the window's lower margin
    int firstRowY;         // the field box's first row ("Change Name")
    int rowPitch;          // from one row of the field box to the next
};

// The window's own arrangement, for the dialog font it is laid out for
// ("MS Shell Dlg" 8 and fonts of its size): the Win32 view uses it as it stands.
extern const CDialogBands DIALOG_BANDS;

// Every control in the order the window makes them (group boxes first, so the
// controls inside lie above them), arranged in the window's own bands.
const std::vector<CControlInfo>& DialogControls();

// The same controls in other bands: for a view whose font needs more room
// somewhere, so that the painted verdict stays clear.
std::vector<CControlInfo> DialogControlsIn(const CDialogBands& bands);

// The control with that ID, or nullptr.
const CControlInfo* FindControl(int id);

// The order in which Tab moves the focus through the controls.
const std::vector<int>& TabOrder();

// The entries the window adds to its system menu.
constexpr int IDM_ABOUTBOX = 0x0010;
struct CMenuEntry {
    int id;
    std::string caption;
};
const std::vector<CMenuEntry>& SystemMenuEntries();

// The controls whose typed characters must be hexadecimal digits: the address,
// length and data fields, "Clear lower 3K E2PROM" and the size list.
constexpr int HEX_FILTER_FIRST_ID = 1025;
constexpr int HEX_FILTER_LAST_ID = 1046;

inline bool IsHexFilteredId(int id)
{
    return id >= HEX_FILTER_FIRST_ID && id <= HEX_FILTER_LAST_ID;
}

// '0'-'9', 'a'-'f', 'A'-'F' or backspace: what may be typed into a hex field.
inline bool IsHexCharacter(char32_t c)
{
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F') || c == U'\b';
}
