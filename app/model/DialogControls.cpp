#include "app/model/DialogControls.h"

#include "app/model/ControlIds.h"
#include "procedures/InputChoices.h"

namespace {

using K = ControlKind;

constexpr unsigned UPPER = STYLE_UPPER_CASE;
// For fields that show what was read: the text can be selected and copied, but not edited, and Tab
// passes them by.
constexpr unsigned RESULT = STYLE_UPPER_CASE | STYLE_READ_ONLY | STYLE_NO_TAB;

// Text fields and lists are this many units high; labels beside them take the same height.
constexpr int FIELD_HEIGHT = 13;
// The rows of the field box: a button 20 units high, its fields centred beside it.
constexpr int ROW_BUTTON_HEIGHT = 20;
constexpr int FIELD_OFFSET = (ROW_BUTTON_HEIGHT - FIELD_HEIGHT + 1) / 2;
// The window's margin on the left, right and bottom.
constexpr int MARGIN = 7;
constexpr int RIGHT_EDGE = DIALOG_WIDTH_DLU - MARGIN;
constexpr int BOTTOM_EDGE = DIALOG_HEIGHT_DLU - 13;
// The boxes' buttons sit this far below the box's top edge.
constexpr int BOX_INSET = 9;

CControlInfo Group(std::string title, int x, int y, int width, int height)
{
    return {0, K::GroupBox, std::move(title), x, y, width, height, STYLE_NONE, 0, {}, {}, -1};
}

CControlInfo Label(std::string text, int x, int y, int width, int height = FIELD_HEIGHT)
{
    return {0, K::Label, std::move(text), x, y, width, height, STYLE_NONE, 0, {}, {}, -1};
}

CControlInfo Button(int id, std::string caption, int x, int y, int width, int height, unsigned style = STYLE_NONE)
{
    // Copied before the return, because the braced list is evaluated left to right and the caption
    // would already be moved from when the name is reached.
    std::string name = caption;
    return {id, K::PushButton, std::move(caption), x, y, width, height, style, 0, std::move(name), {}, -1};
}

CControlInfo Radio(int id, std::string caption, int x, int y)
{
    std::string name = caption;
    return {id, K::RadioButton, std::move(caption), x, y, 40, 12, STYLE_NO_TAB, 0, std::move(name), {}, -1};
}

// Takes the row's top, not the field's own y: FIELD_OFFSET is added here. Labels get no such
// shift, so their callers add it themselves.
CControlInfo Field(int id, std::string initial, int limit, unsigned style, std::string name, int x, int row, int width)
{
    return {id, K::TextField, std::move(initial), x, row + FIELD_OFFSET, width, FIELD_HEIGHT, style, limit, std::move(name), {}, -1};
}

// The selection is an index into entries, or -1 when the list starts empty or with nothing chosen.
CControlInfo List(int id, std::string name, std::vector<std::string> entries, int selection, unsigned style, int x, int y,
                  int width)
{
    return {id, K::DropDownList, {}, x, y, width, FIELD_HEIGHT, style, 0, std::move(name), std::move(entries), selection};
}

CControlInfo Static(int id, std::string name, int x, int y, int width, int height)
{
    return {id, K::StaticText, {}, x, y, width, height, STYLE_WRAPS, 0, std::move(name), {}, -1};
}

// Keeps the order of BAUD_RATES, since BAUD_DEFAULT_INDEX is used as a position in this list;
// sorting or skipping a speed here would preselect another one.
std::vector<std::string> SpeedEntries()
{
    std::vector<std::string> entries;
    for (const std::uint32_t speed : BAUD_RATES)
        entries.push_back(std::to_string(speed));
    return entries;
}

// One read or write row of the field box.
void AddRangeRow(std::vector<CControlInfo>& controls, int buttonId, const std::string& caption, int row, int addressId,
                 const char* address, int lengthId, int dataId, unsigned dataStyle)
{
    const int y = row + FIELD_OFFSET;
    controls.push_back(Button(buttonId, caption, 13, row, 62, ROW_BUTTON_HEIGHT));
    controls.push_back(Label(": 0x", 79, y, 15));
    controls.push_back(Field(addressId, address, HEX_ADDRESS_CHARS, UPPER, caption + " address", 95, row, 30));
    controls.push_back(Label("Len:  0x", 131, y, 30));
    controls.push_back(Field(lengthId, "01", HEX_LENGTH_CHARS, UPPER, caption + " length", 162, row, 18));
    controls.push_back(Label("Data:  0x", 186, y, 34));
    // Limit 0 leaves the data unbounded in length, unlike the address and length fields. The field
    // ends at 221 + 86 = 307, flush with the buttons of the maintenance box.
    controls.push_back(Field(dataId, "", 0, dataStyle, caption + " data", 221, row, 86));
}

std::vector<CControlInfo> MakeControls(const CDialogBands& b)
{
    const int boxWidth = RIGHT_EDGE - MARGIN;
    std::vector<CControlInfo> c;
    c.push_back(Group("Interface", 140, 6, 58, 44));
    c.push_back(Group("COM PORT", 205, 6, 108, 44));
    c.push_back(Group("", MARGIN, b.maintenanceTop, boxWidth, b.maintenanceBottom - b.maintenanceTop));
    c.push_back(Group("", MARGIN, b.fieldBoxTop, boxWidth, BOTTOM_EDGE - b.fieldBoxTop));

    // Top band.
    c.push_back(Button(IDC_SELECT_TABLE_FILE, "Select E2PROM Table File", 19, b.fileButtonY, 110, 29));
    c.push_back(Radio(IDC_RADIO_UART, "UART", 150, 18));
    c.push_back(Radio(IDC_RADIO_USB, "USB", 150, 33));
    c.push_back(Label("COM Port:", 213, 17, 40));
    c.push_back(List(IDC_COMBO_PORT, "COM Port", {}, -1, UPPER, 256, 17, 50));
    c.push_back(Label("Baudrate:", 213, 32, 40));
    c.push_back(List(IDC_COMBO_BAUD, "Baudrate", SpeedEntries(), BAUD_DEFAULT_INDEX, STYLE_NONE, 256, 32, 50));
    c.push_back(Label("EEPROM Size :", 140, 54, 54));
    c.push_back(List(IDC_COMBO_E2PROM_SIZE, "EEPROM Size",
                     std::vector<std::string>(EEPROM_SIZE_NAMES.begin(), EEPROM_SIZE_NAMES.end()),
                     EEPROM_SIZE_DEFAULT_INDEX, STYLE_NONE, 198, 54, 44));
    c.push_back(Label("Bytes", 246, 54, 30));

    // File line: the label, then the path's two-line text.
    c.push_back(Label("E2PROM File:", MARGIN, b.fileLineY, b.filePathX - 3 - MARGIN, 20));
    c.push_back(Static(IDC_STATIC_TABLE_FILE, "E2PROM File", b.filePathX, b.fileLineY, RIGHT_EDGE - b.filePathX, 20));

    // Action row; the verdict is painted in the free space above the result text.
    c.push_back(Button(IDC_DUMP, "E2PROM Dump", MARGIN, b.actionY, 61, 30));
    c.push_back(Button(IDC_VERIFY, "E2PROM Verify", 72, b.actionY, 61, 30));
    c.push_back(Button(IDC_WRITE_TABLE, "Write Table", 137, b.actionY, 61, 30, STYLE_DISABLED));
    c.push_back(Static(IDC_STATIC_RESULT, "Result", b.resultX, b.actionY, RIGHT_EDGE - b.resultX, 41));
    c.push_back({IDC_PROGRESS, K::ProgressBar, {}, MARGIN, b.actionY + 34, 62, 6, STYLE_NO_TAB, 100, "Progress", {}, -1});

    // Maintenance box.
    const int maintenanceY = b.maintenanceTop + BOX_INSET;
    c.push_back(Button(IDC_BACK_DEFAULT_512, "Back Default (512bytes)", 13, maintenanceY, 96, 20));
    c.push_back(Button(IDC_BACK_DEFAULT_1024, "Back Default (1024bytes)", 112, maintenanceY, 96, 20));
    c.push_back(Button(IDC_CLEAR_LOWER_3K, "Clear lower 3K E2PROM", 211, maintenanceY, 96, 20));

    // Field box.
    const auto row = [&b](int n) { return b.firstRowY + n * b.rowPitch; };
    c.push_back(Button(IDC_CHANGE_NAME, "Change Name", 13, row(0), 62, ROW_BUTTON_HEIGHT));
    c.push_back(Field(IDC_EDIT_NAME, "ZORV HS", DEVICE_NAME_SIZE, STYLE_NONE, "Device name", 79, row(0), 100));
    c.push_back(Label("(address=0x000b)", 185, row(0) + FIELD_OFFSET, 70));
    AddRangeRow(c, IDC_READ_E2PROM, "Read E2PROM", row(1), IDC_EDIT_READ_E2PROM_ADDR, "0000", IDC_EDIT_READ_E2PROM_LEN,
                IDC_EDIT_READ_E2PROM_DATA, RESULT);
    AddRangeRow(c, IDC_WRITE_E2PROM, "Write E2PROM", row(2), IDC_EDIT_WRITE_E2PROM_ADDR, "0000",
                IDC_EDIT_WRITE_E2PROM_LEN, IDC_EDIT_WRITE_E2PROM_DATA, UPPER);
    AddRangeRow(c, IDC_READ_MEMORY, "Read Memory", row(3), IDC_EDIT_READ_MEM_ADDR, "5E00", IDC_EDIT_READ_MEM_LEN,
                IDC_EDIT_READ_MEM_DATA, RESULT);
    AddRangeRow(c, IDC_WRITE_MEMORY, "Write Memory", row(4), IDC_EDIT_WRITE_MEM_ADDR, "5E00", IDC_EDIT_WRITE_MEM_LEN,
                IDC_EDIT_WRITE_MEM_DATA, UPPER);
    return c;
}

} // namespace

const CDialogBands DIALOG_BANDS = {
    .fileButtonY = 23,
    .fileLineY = 87,
    .filePathX = 86,
    .actionY = 131,
    .resultX = 230,
    .maintenanceTop = 192,
    .maintenanceBottom = 231,
    .fieldBoxTop = 237,
    .firstRowY = 246,
    .rowPitch = 24,
};

const std::vector<CControlInfo>& DialogControls()
{
    static const std::vector<CControlInfo> controls = MakeControls(DIALOG_BANDS);
    return controls;
}

std::vector<CControlInfo> DialogControlsIn(const CDialogBands& bands)
{
    return MakeControls(bands);
}

const CControlInfo* FindControl(int id)
{
    // Labels and group boxes all share ID 0; without this check the first group box would be
    // returned for it.
    if (id == 0)
        return nullptr;
    for (const CControlInfo& control : DialogControls()) {
        if (control.id == id)
            return &control;
    }
    return nullptr;
}

// Leaves out the controls marked STYLE_NO_TAB, namely the radio buttons, the read results and the
// progress bar, as well as the static texts. The order doesn't follow the layout: "E2PROM Verify"
// comes before the port list although it lies further down.
const std::vector<int>& TabOrder()
{
    static const std::vector<int> order = {
        IDC_SELECT_TABLE_FILE, IDC_VERIFY, IDC_COMBO_PORT, IDC_COMBO_BAUD, IDC_DUMP, IDC_CHANGE_NAME,
        IDC_EDIT_NAME, IDC_READ_E2PROM, IDC_EDIT_READ_E2PROM_ADDR, IDC_EDIT_READ_E2PROM_LEN, IDC_WRITE_E2PROM,
        IDC_EDIT_WRITE_E2PROM_ADDR, IDC_EDIT_WRITE_E2PROM_LEN, IDC_EDIT_WRITE_E2PROM_DATA, IDC_WRITE_TABLE,
        IDC_BACK_DEFAULT_512, IDC_BACK_DEFAULT_1024, IDC_READ_MEMORY, IDC_EDIT_READ_MEM_ADDR, IDC_EDIT_READ_MEM_LEN,
        IDC_WRITE_MEMORY, IDC_EDIT_WRITE_MEM_ADDR, IDC_EDIT_WRITE_MEM_LEN, IDC_EDIT_WRITE_MEM_DATA,
        IDC_CLEAR_LOWER_3K, IDC_COMBO_E2PROM_SIZE,
    };
    return order;
}

const std::vector<CMenuEntry>& SystemMenuEntries()
{
    static const std::vector<CMenuEntry> entries = {{IDM_ABOUTBOX, "About talvik..."}};
    return entries;
}
