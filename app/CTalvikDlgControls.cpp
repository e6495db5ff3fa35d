// The window's controls, placed in dialog units.
#include "app/CTalvikDlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "app/CDialogUnits.h"
#include "app/CUpperCaseValidator.h"
#include "app/ControlIds.h"
#include "app/HexEntryFilter.h"

namespace {

// Text fields and lists are this many units high; labels beside them take the same height.
constexpr int FIELD_HEIGHT = 13;
// The five rows of the field box: a button, then the address, length and data fields.
constexpr int ROW_TOP = 215;
// Row tops are 215, 246, 277, 308 and 339. The last button ends at 359, inside the field box,
// whose lower edge is 207 + 161 = 368.
constexpr int ROW_PITCH = 31;
constexpr int ROW_BUTTON_HEIGHT = 20;

// Bits to be combined: the data fields of the two read rows use UPPER_CASE | READ_ONLY, which is
// 3.
enum EditStyle { PLAIN = 0, UPPER_CASE = 1, READ_ONLY = 2 };

} // namespace

// Each control is made a direct child of the window, which owns it and is where Control looks for
// it. The lambdas below create and configure one kind of control each and leave position and ID to
// place. Connecting signals and setting the tab order look controls up by ID, so both must come
// after this.
void CTalvikDlg::CreateControls()
{
    // The units come from the window's current font, so the font must be set before this runs.
    // Positions are computed once, which is why the window size is fixed as well.
    const CDialogUnits units(font());
    setFixedSize(units.X(DIALOG_WIDTH_DLU), units.Y(DIALOG_HEIGHT_DLU));

    // ID 0 is for boxes and captions that are not looked up later; they get a position but no ID
    // property.
    auto place = [&](QWidget* widget, int id, int x, int y, int width, int height) {
        widget->setGeometry(units.Rect(x, y, width, height));
        if (id != 0)
            widget->setProperty(CONTROL_ID_PROPERTY, id);
    };
    auto group = [&](const QString& title, int x, int y, int width, int height) {
        place(new QGroupBox(title, this), 0, x, y, width, height);
    };
    auto label = [&](const QString& text, int x, int y, int width, int height) {
        auto* widget = new QLabel(text, this);
        widget->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        place(widget, 0, x, y, width, height);
    };
    auto button = [&](int id, const QString& caption, int x, int y, int width, int height) {
        auto* widget = new QPushButton(caption, this);
        widget->setAutoDefault(true);
        widget->setAccessibleName(caption);
        place(widget, id, x, y, width, height);
        return widget;
    };
    // A style of PLAIN leaves the text as typed. The validator is a child of its field and is
    // deleted with it.
    auto edit = [&](int id, const QString& name, int style, int x, int y, int width) {
        auto* widget = new QLineEdit(this);
        widget->setAccessibleName(name);
        if (style & UPPER_CASE)
            widget->setValidator(new CUpperCaseValidator(widget));
        // Click focus takes the field out of the Tab sequence but still lets the operator select
        // and copy its text with the mouse.
        if (style & READ_ONLY) {
            widget->setReadOnly(true);
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        // The window's event filter applies the same ID test to key presses, so the two together
        // cover typing and the other ways in. An ID added to that test is restricted in both
        // places.
        if (IsHexFilteredId(id)) {
            // Only typed hex digits may reach these fields: no pasting by menu, drop or input method.
            widget->setContextMenuPolicy(Qt::NoContextMenu);
            widget->setAcceptDrops(false);
            widget->setAttribute(Qt::WA_InputMethodEnabled, false);
        }
        place(widget, id, x, y, width, FIELD_HEIGHT);
        return widget;
    };
    // The size policy keeps a long entry from widening the list's size hint; the width shown is
    // the one placed here.
    auto list = [&](int id, const QString& name, const QStringList& entries, int x, int y, int width) {
        auto* widget = new QComboBox(this);
        widget->setAccessibleName(name);
        widget->addItems(entries);
        widget->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        place(widget, id, x, y, width, FIELD_HEIGHT);
        return widget;
    };
    auto staticText = [&](int id, const QString& name, int x, int y, int width, int height) {
        auto* widget = new QLabel(this);
        widget->setAccessibleName(name);
        widget->setTextFormat(Qt::PlainText); // a path or result is never markup
        widget->setWordWrap(true);
        widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        widget->setTextInteractionFlags(Qt::TextSelectableByMouse);
        place(widget, id, x, y, width, height);
        return widget;
    };

    // Group boxes first, so that the controls inside lie above them.
    group(QStringLiteral("Interface"), 140, 6, 58, 44);
    // This box ends at 205 + 108 = 313, the right edge shared by the boxes below, the file line
    // and the result text.
    group(QStringLiteral("COM PORT"), 205, 6, 108, 44);
    group(QString(), 7, 163, 306, 38);
    group(QString(), 7, 207, 306, 161);

    // Top band.
    QPushButton* select = button(IDC_SELECT_TABLE_FILE, QStringLiteral("Select E2PROM Table File"), 19, 14, 110, 29);
    m_radioUart = new QRadioButton(QStringLiteral("UART"), this);
    m_radioUsb = new QRadioButton(QStringLiteral("USB"), this);
    // Qt makes radio buttons with the same parent exclusive by default. Both are children of the
    // window, not of the Interface box, so turning one on turns the other off without a button
    // group.
    for (QRadioButton* radio : {m_radioUart, m_radioUsb}) {
        radio->setAccessibleName(radio->text());
        radio->setFocusPolicy(Qt::ClickFocus); // the radios take no focus by Tab
    }
    place(m_radioUart, IDC_RADIO_UART, 150, 18, 40, 12);
    place(m_radioUsb, IDC_RADIO_USB, 150, 33, 40, 12);
    label(QStringLiteral("COM Port:"), 213, 17, 40, FIELD_HEIGHT);
    // Starts empty, because the ports are found at run time.
    m_comboPort = list(IDC_COMBO_PORT, QStringLiteral("COM Port"), {}, 256, 17, 50);
    label(QStringLiteral("Baudrate:"), 213, 32, 40, FIELD_HEIGHT);
    m_comboBaud = list(IDC_COMBO_BAUD, QStringLiteral("Baudrate"),
                       {QStringLiteral("921600"), QStringLiteral("460800"), QStringLiteral("230400"), QStringLiteral("115200"),
                        QStringLiteral("57600"), QStringLiteral("38400"), QStringLiteral("28800"), QStringLiteral("19200"),
                        QStringLiteral("14400"), QStringLiteral("9600"), QStringLiteral("4800"), QStringLiteral("2400")},
                       256, 32, 50);
    label(QStringLiteral("EEPROM Size :"), 140, 54, 54, FIELD_HEIGHT);
    // Each entry doubles the one before, so index i stands for 1K shifted left by i: index 3 is
    // 8K. Inserting or reordering entries would break that relation.
    m_comboE2promSize = list(IDC_COMBO_E2PROM_SIZE, QStringLiteral("EEPROM Size"),
                             {QStringLiteral("1K"), QStringLiteral("2K"), QStringLiteral("4K"), QStringLiteral("8K"),
                              QStringLiteral("16K"), QStringLiteral("32K"), QStringLiteral("64K")},
                             198, 54, 44);
    label(QStringLiteral("Bytes"), 246, 54, 30, FIELD_HEIGHT);

    // File line.
    label(QStringLiteral("E2PROM File:"), 7, 73, 50, 20);
    m_staticTableFile = staticText(IDC_STATIC_TABLE_FILE, QStringLiteral("E2PROM File"), 60, 73, 253, 20);

    // Action row; the verdict is painted in the free space above the result text.
    m_btnDump = button(IDC_DUMP, QStringLiteral("E2PROM Dump"), 7, 114, 61, 30);
    m_btnVerify = button(IDC_VERIFY, QStringLiteral("E2PROM Verify"), 72, 114, 61, 30);
    m_btnWriteTable = button(IDC_WRITE_TABLE, QStringLiteral("Write Table"), 137, 114, 61, 30);
    // Nothing can be written until this button is enabled elsewhere.
    m_btnWriteTable->setEnabled(false);
    m_staticResult = staticText(IDC_STATIC_RESULT, QStringLiteral("Result"), 204, 114, 109, 41);
    m_progress = new QProgressBar(this);
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_progress->setTextVisible(false);
    // Lies under the dump button at the same width: the button ends at 114 + 30 = 144, and the bar
    // follows 4 units lower.
    place(m_progress, IDC_PROGRESS, 7, 148, 61, 6);

    // Maintenance box.
    button(IDC_BACK_DEFAULT_512, QStringLiteral("Back Default (512bytes)"), 13, 172, 96, 20);
    // The three buttons of this box are 96 wide and 99 apart, at 13, 112 and 211. The last ends at
    // 307, which leaves the same margin of 6 on both sides of the box.
    button(IDC_BACK_DEFAULT_1024, QStringLiteral("Back Default (1024bytes)"), 112, 172, 96, 20);
    m_btnClear = button(IDC_CLEAR_LOWER_3K, QStringLiteral("Clear lower 3K E2PROM"), 211, 172, 96, 20);

    // Field box.
    const int fieldOffset = (ROW_BUTTON_HEIGHT - FIELD_HEIGHT + 1) / 2;
    int row = ROW_TOP;
    button(IDC_CHANGE_NAME, QStringLiteral("Change Name"), 13, row, 62, ROW_BUTTON_HEIGHT);
    // The offset is (20 - 13 + 1) / 2 = 4, so the field starts at 219 and ends at 232 beside a
    // button from 215 to 235. The odd unit goes above the field.
    m_editName = edit(IDC_EDIT_NAME, QStringLiteral("Device name"), PLAIN, 79, row + fieldOffset, 100);
    label(QStringLiteral("(address=0x000b)"), 185, row + fieldOffset, 70, FIELD_HEIGHT);

    // One row of button, address, length and data. The last three members point at the window's
    // own field pointers, so the loop can fill them in as it creates the fields.
    struct CRangeRow {
        int buttonId;
        const char* caption;
        int addressId, lengthId, dataId;
        int dataStyle;
        QLineEdit** address;
        QLineEdit** length;
        QLineEdit** data;
    };
    // Rows appear on screen in the order of this table. What is read back cannot be edited, so
    // only the write rows have a data field that accepts typing.
    const CRangeRow rows[] = {
        {IDC_READ_E2PROM, "Read E2PROM", IDC_EDIT_READ_E2PROM_ADDR, IDC_EDIT_READ_E2PROM_LEN, IDC_EDIT_READ_E2PROM_DATA,
         UPPER_CASE | READ_ONLY, &m_editReadE2promAddr, &m_editReadE2promLen, &m_editReadE2promData},
        {IDC_WRITE_E2PROM, "Write E2PROM", IDC_EDIT_WRITE_E2PROM_ADDR, IDC_EDIT_WRITE_E2PROM_LEN, IDC_EDIT_WRITE_E2PROM_DATA,
         UPPER_CASE, &m_editWriteE2promAddr, &m_editWriteE2promLen, &m_editWriteE2promData},
        {IDC_READ_MEMORY, "Read Memory", IDC_EDIT_READ_MEM_ADDR, IDC_EDIT_READ_MEM_LEN, IDC_EDIT_READ_MEM_DATA,
         UPPER_CASE | READ_ONLY, &m_editReadMemAddr, &m_editReadMemLen, &m_editReadMemData},
        {IDC_WRITE_MEMORY, "Write Memory", IDC_EDIT_WRITE_MEM_ADDR, IDC_EDIT_WRITE_MEM_LEN, IDC_EDIT_WRITE_MEM_DATA,
         UPPER_CASE, &m_editWriteMemAddr, &m_editWriteMemLen, &m_editWriteMemData},
    };
    for (const CRangeRow& r : rows) {
        // Advanced before use, because the name row already occupies ROW_TOP; the first range row
        // therefore starts at 246.
        row += ROW_PITCH;
        // Also the prefix of the fields' accessible names, such as "Read Memory address", since
        // the visible captions are the same in all four rows.
        const QString caption = QString::fromLatin1(r.caption);
        const int y = row + fieldOffset;
        button(r.buttonId, caption, 13, row, 62, ROW_BUTTON_HEIGHT);
        label(QStringLiteral(": 0x"), 79, y, 15, FIELD_HEIGHT);
        *r.address = edit(r.addressId, caption + QStringLiteral(" address"), UPPER_CASE, 95, y, 30);
        label(QStringLiteral("Len:  0x"), 131, y, 30, FIELD_HEIGHT);
        *r.length = edit(r.lengthId, caption + QStringLiteral(" length"), UPPER_CASE, 162, y, 18);
        label(QStringLiteral("Data:  0x"), 186, y, 34, FIELD_HEIGHT);
        *r.data = edit(r.dataId, caption + QStringLiteral(" data"), r.dataStyle, 221, y, 86);
    }

    // The first control in the tab order also starts with the focus.
    select->setFocus();
}

// Controls are found by ID here, so they must already exist.
void CTalvikDlg::ConnectControls()
{
    // The handlers take no arguments and share one type, so push buttons and radio buttons fit in
    // one table. A new button needs an entry here to do anything when clicked.
    const std::pair<int, void (CTalvikDlg::*)()> clicks[] = {
        {IDC_SELECT_TABLE_FILE, &CTalvikDlg::OnSelectTableFile},
        {IDC_VERIFY, &CTalvikDlg::OnVerifyTable},
        {IDC_DUMP, &CTalvikDlg::OnDumpEeprom},
        {IDC_CHANGE_NAME, &CTalvikDlg::OnChangeName},
        {IDC_READ_E2PROM, &CTalvikDlg::OnReadEeprom},
        {IDC_WRITE_E2PROM, &CTalvikDlg::OnWriteEeprom},
        {IDC_WRITE_TABLE, &CTalvikDlg::OnWriteTable},
        {IDC_BACK_DEFAULT_512, &CTalvikDlg::OnBackDefault512},
        {IDC_BACK_DEFAULT_1024, &CTalvikDlg::OnBackDefault1024},
        {IDC_READ_MEMORY, &CTalvikDlg::OnReadMemory},
        {IDC_WRITE_MEMORY, &CTalvikDlg::OnWriteMemory},
        {IDC_CLEAR_LOWER_3K, &CTalvikDlg::OnClearLower3k},
        {IDC_RADIO_UART, &CTalvikDlg::OnUart},
        {IDC_RADIO_USB, &CTalvikDlg::OnUsb},
    };
    // The cast is unchecked, so each ID in the table must belong to a button of some kind. Qt
    // emits clicked for the operator's action but not for setChecked, so setting a radio from code
    // does not run its handler.
    for (const auto& [id, handler] : clicks)
        connect(static_cast<QAbstractButton*>(Control(id)), &QAbstractButton::clicked, this, handler);
    // activated, not currentIndexChanged: only the operator's choice is a selection change.
    connect(m_comboPort, &QComboBox::activated, this, &CTalvikDlg::OnSelchangePort);
    // Qt also emits activated when the entry already shown is chosen again, so the handler must
    // cope with an unchanged rate.
    connect(m_comboBaud, &QComboBox::activated, this, &CTalvikDlg::OnSelchangeBaud);
}

void CTalvikDlg::SetTabOrder()
{
    // The radios and the two read-only data fields are left out on purpose, as they take focus by
    // click only. The size list comes last although it stands near the top of the window.
    const int order[] = {
        IDC_SELECT_TABLE_FILE, IDC_VERIFY, IDC_COMBO_PORT, IDC_COMBO_BAUD, IDC_DUMP, IDC_CHANGE_NAME,
        IDC_EDIT_NAME, IDC_READ_E2PROM, IDC_EDIT_READ_E2PROM_ADDR, IDC_EDIT_READ_E2PROM_LEN, IDC_WRITE_E2PROM,
        IDC_EDIT_WRITE_E2PROM_ADDR, IDC_EDIT_WRITE_E2PROM_LEN, IDC_EDIT_WRITE_E2PROM_DATA, IDC_WRITE_TABLE,
        IDC_BACK_DEFAULT_512, IDC_BACK_DEFAULT_1024, IDC_READ_MEMORY, IDC_EDIT_READ_MEM_ADDR, IDC_EDIT_READ_MEM_LEN,
        IDC_WRITE_MEMORY, IDC_EDIT_WRITE_MEM_ADDR, IDC_EDIT_WRITE_MEM_LEN, IDC_EDIT_WRITE_MEM_DATA,
        IDC_CLEAR_LOWER_3K, IDC_COMBO_E2PROM_SIZE,
    };
    // Each call places one control directly after its predecessor, so the pairs must be linked
    // from first to last. Starting at 1 gives the first pair its predecessor.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(Control(order[i - 1]), Control(order[i]));
}

// Searches the children on each call and gives nullptr for an unknown ID, so a caller that may
// pass one must check the result.
QWidget* CTalvikDlg::Control(int id) const
{
    // Only direct children are searched, which passes over the inner widgets that Qt creates
    // inside lists and other controls.
    for (QWidget* widget : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A widget without the property reads as 0, so a real control's ID must not be 0, and IDs
        // must be unique because the first match is returned.
        if (widget->property(CONTROL_ID_PROPERTY).toInt() == id)
            return widget;
    }
    return nullptr;
}
