#include "app/CTalvikDlg.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <utility>

#include "app/CDialogUnits.h"
#include "app/CUpperCaseValidator.h"
#include "app/HexEntryFilter.h"
#include "app/WindowTitle.h"
#include "app/model/ControlIds.h"
#include "app/model/VerdictColour.h"

namespace {

// The drop-down opens wide enough for its longest entry, so a long name (a
// /dev/serial/by-id/ path, "SIMULATED-CHIP-1") is read whole; the closed box
// keeps the size of the window's layout and shows its entry whole as the tool tip.
void FitDropDown(QComboBox* list)
{
    const QFontMetrics metrics(list->view()->font());
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(list->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(list);
    // The entries' margins, the frame and a scroll bar that a long list may need.
    const int margins = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, list) +
                        2 * list->view()->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                        metrics.averageCharWidth() * 2;
    list->view()->setTextElideMode(Qt::ElideNone);
    list->view()->setMinimumWidth(widest > 0 ? widest + margins : 0);
    const int at = list->currentIndex();
    QString tip = at >= 0 ? list->itemText(at) : QString();
    const QString described = at >= 0 ? list->itemData(at, Qt::ToolTipRole).toString() : QString();
    if (!described.isEmpty())
        tip += QStringLiteral("\n") + described;
    list->setToolTip(tip);
}


// The window's font; its average character size sets the dialog units.
const char* const DIALOG_FONT_FAMILY = "DejaVu Sans";
constexpr int DIALOG_FONT_POINTS = 9;

// DejaVu Sans 9 makes larger dialog units than the font the table is laid
// out for ("MS Shell Dlg" 8, 6 by 13 pixels at 96 dpi): in the table's own bands the
// verdict's pixel corner (360, 170) would fall on the file line. The file
// button, the file line and the action row move up so that the verdict lies
// between them, and the boxes below follow with a tighter pitch of rows.
constexpr CDialogBands QT_BANDS = {
    .fileButtonY = 14,
    .fileLineY = 73,
    .filePathX = 60,
    .actionY = 114,
    .resultX = 204,
    .maintenanceTop = 163,
    .maintenanceBottom = 201,
    .fieldBoxTop = 207,
    .firstRowY = 215,
    .rowPitch = 31,
};

// The control that shows a widget: the widget itself or the nearest ancestor carrying an ID.
int ControlIdOf(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        const QVariant id = widget->property(CONTROL_ID_PROPERTY);
        if (id.isValid())
            return id.toInt();
        if (widget->isWindow())
            break;
    }
    return 0;
}

// Selecting and copying the text of a read-only field (the data read): nothing reaches the field by it.
bool IsResultFieldCopy(const QWidget* widget, const QKeyEvent& key)
{
    const auto* field = qobject_cast<const QLineEdit*>(widget);
    return field && field->isReadOnly() && (key.matches(QKeySequence::Copy) || key.matches(QKeySequence::SelectAll));
}

bool IsInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

// The widget for one row of the control table.
QWidget* MakeWidget(const CControlInfo& info, QWidget* parent)
{
    const QString caption = ToQt(info.caption);
    switch (info.kind) {
    case ControlKind::GroupBox:
        return new QGroupBox(caption, parent);
    case ControlKind::Label: {
        auto* label = new QLabel(caption, parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    }
    case ControlKind::PushButton: {
        auto* button = new QPushButton(caption, parent);
        button->setAutoDefault(true);
        return button;
    }
    case ControlKind::RadioButton:
        return new QRadioButton(caption, parent);
    case ControlKind::TextField: {
        auto* field = new QLineEdit(parent);
        if (info.style & STYLE_UPPER_CASE)
            field->setValidator(new CUpperCaseValidator(field));
        field->setReadOnly(info.style & STYLE_READ_ONLY);
        // Only typed hex digits may reach these fields: no pasting by menu, drop or input method.
        // A read-only field keeps its menu, which offers copying and no paste.
        if (IsHexFilteredId(info.id) && !(info.style & STYLE_READ_ONLY))
            field->setContextMenuPolicy(Qt::NoContextMenu);
        if (IsHexFilteredId(info.id)) {
            field->setAcceptDrops(false);
            field->setAttribute(Qt::WA_InputMethodEnabled, false);
        }
        return field;
    }
    case ControlKind::DropDownList: {
        auto* list = new QComboBox(parent);
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return list;
    }
    case ControlKind::StaticText: {
        auto* text = new QLabel(parent);
        text->setTextFormat(Qt::PlainText); // a path or result is never markup
        text->setWordWrap(info.style & STYLE_WRAPS);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return text;
    }
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        return bar;
    }
    }
    return nullptr;
}

} // namespace

const std::vector<CControlInfo>& CTalvikDlg::QtDialogControls()
{
    static const std::vector<CControlInfo> controls = DialogControlsIn(QT_BANDS);
    return controls;
}

CTalvikDlg::CTalvikDlg(const CPortSource& ports, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_verdictFont(QStringLiteral("Verdana"))
{
    m_hIcon.addFile(QStringLiteral(":/talvik/talvik-32.png"), QSize(32, 32));
    m_hIcon.addFile(QStringLiteral(":/talvik/talvik-16.png"), QSize(16, 16));
    // Made once for the window's life, so repaints make no fonts.
    m_verdictFont.setPointSizeF(15);
    m_verdictFont.setWeight(QFont::Normal);

    QFont dialogFont(QString::fromLatin1(DIALOG_FONT_FAMILY));
    dialogFont.setPointSize(DIALOG_FONT_POINTS);
    setFont(dialogFont);

    CreateControls();
    BindControls();
    SetTabOrder();
    m_operator = std::make_unique<CWindowOperator>(this);
    m_progressSink = std::make_unique<CWindowProgress>(m_progress);
    m_fileChooser = [this](const QString& title, std::string& path) { return ChooseTextFile(this, title, path); };
    m_model = std::make_unique<CDialogModel>(static_cast<CDialogView&>(*this), *m_operator, *m_progressSink, ports);
    for (const CControlInfo& info : DialogControls()) {
        if (info.id != 0 && info.kind != ControlKind::ProgressBar)
            ControlChanged(info.id);
    }
    ConnectControls();
    OnInitDialog();

    // Every event of the window's thread passes PreTranslateMessage first.
    qApp->installEventFilter(this);
}

CTalvikDlg::~CTalvikDlg()
{
    qApp->removeEventFilter(this);
    // Waiting boxes are answered No, so no worker waits for a window that is gone.
    m_operator->Shutdown();
    m_model.reset(); // joins the workers
}

void CTalvikDlg::OnInitDialog()
{
    setWindowIcon(m_hIcon);
    m_model->OnInitDialog();
    setWindowTitle(QString::fromStdString(BuildWindowTitle()));
    Control(IDC_SELECT_TABLE_FILE)->setFocus();
}

void CTalvikDlg::CreateControls()
{
    const CDialogUnits units(font());
    setFixedSize(units.X(DIALOG_WIDTH_DLU), units.Y(DIALOG_HEIGHT_DLU));
    for (const CControlInfo& info : QtDialogControls()) {
        QWidget* widget = MakeWidget(info, this);
        widget->setGeometry(units.Rect(info.x, info.y, info.width, info.height));
        if (info.id == 0)
            continue;
        widget->setProperty(CONTROL_ID_PROPERTY, info.id);
        widget->setAccessibleName(ToQt(info.name));
        if (info.style & STYLE_NO_TAB)
            widget->setFocusPolicy(Qt::ClickFocus);
    }
}

void CTalvikDlg::BindControls()
{
    const auto bind = [this](auto*& member, int id) {
        member = qobject_cast<std::remove_reference_t<decltype(member)>>(Control(id));
    };
    bind(m_comboE2promSize, IDC_COMBO_E2PROM_SIZE);
    bind(m_btnClear, IDC_CLEAR_LOWER_3K);
    bind(m_staticTableFile, IDC_STATIC_TABLE_FILE);
    bind(m_staticResult, IDC_STATIC_RESULT);
    bind(m_btnWriteTable, IDC_WRITE_TABLE);
    bind(m_btnDump, IDC_DUMP);
    bind(m_btnVerify, IDC_VERIFY);
    bind(m_editWriteMemLen, IDC_EDIT_WRITE_MEM_LEN);
    bind(m_editWriteMemData, IDC_EDIT_WRITE_MEM_DATA);
    bind(m_editWriteMemAddr, IDC_EDIT_WRITE_MEM_ADDR);
    bind(m_editReadMemLen, IDC_EDIT_READ_MEM_LEN);
    bind(m_editReadMemData, IDC_EDIT_READ_MEM_DATA);
    bind(m_editReadMemAddr, IDC_EDIT_READ_MEM_ADDR);
    bind(m_editWriteE2promLen, IDC_EDIT_WRITE_E2PROM_LEN);
    bind(m_editWriteE2promData, IDC_EDIT_WRITE_E2PROM_DATA);
    bind(m_editWriteE2promAddr, IDC_EDIT_WRITE_E2PROM_ADDR);
    bind(m_editReadE2promLen, IDC_EDIT_READ_E2PROM_LEN);
    bind(m_editReadE2promAddr, IDC_EDIT_READ_E2PROM_ADDR);
    bind(m_editReadE2promData, IDC_EDIT_READ_E2PROM_DATA);
    bind(m_editName, IDC_EDIT_NAME);
    bind(m_progress, IDC_PROGRESS);
    bind(m_comboPort, IDC_COMBO_PORT);
    bind(m_comboBaud, IDC_COMBO_BAUD);
    bind(m_radioUsb, IDC_RADIO_USB);
    bind(m_radioUart, IDC_RADIO_UART);
}

void CTalvikDlg::ConnectControls()
{
    for (const CControlInfo& info : DialogControls()) {
        const int id = info.id;
        QWidget* widget = Control(id);
        if (id == 0 || !widget)
            continue;
        switch (info.kind) {
        case ControlKind::PushButton:
            connect(static_cast<QPushButton*>(widget), &QAbstractButton::clicked, this, [this, id] { m_model->Click(id); });
            break;
        case ControlKind::RadioButton: {
            auto* radio = static_cast<QRadioButton*>(widget);
            connect(radio, &QAbstractButton::clicked, this, [this, id] { m_model->Click(id); });
            // Turned on by other means than a click (an assistive tool's toggle): the same choice.
            connect(radio, &QAbstractButton::toggled, this, [this, id](bool on) {
                if (on && !m_bShowingModel && m_model && !m_model->IsChecked(id))
                    m_model->Click(id);
            });
            break;
        }
        case ControlKind::TextField:
            connect(static_cast<QLineEdit*>(widget), &QLineEdit::textChanged, this, [this, id](const QString& text) {
                if (!m_bShowingModel && m_model)
                    m_model->EditText(id, text.toStdString());
            });
            break;
        case ControlKind::DropDownList: {
            auto* list = static_cast<QComboBox*>(widget);
            connect(list, &QComboBox::currentIndexChanged, this, [this, id, list](int index) {
                FitDropDown(list);
                if (!m_bShowingModel && m_model)
                    m_model->Select(id, index);
            });
            // activated, not currentIndexChanged: only the operator's choice is a selection change.
            connect(list, &QComboBox::activated, this, [this, id](int index) { m_model->ChooseEntry(id, index); });
            break;
        }
        default:
            break;
        }
    }
}

void CTalvikDlg::SetTabOrder()
{
    const std::vector<int>& order = TabOrder();
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(Control(order[i - 1]), Control(order[i]));
}

QWidget* CTalvikDlg::Control(int id) const
{
    for (QWidget* widget : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (widget->property(CONTROL_ID_PROPERTY).toInt() == id)
            return widget;
    }
    return nullptr;
}

// What the model changed, shown.

void CTalvikDlg::ControlChanged(int id)
{
    const CControlInfo* info = FindControl(id);
    QWidget* widget = Control(id);
    if (!info || !widget)
        return;
    const CControlState& state = m_model->State(id);
    const bool showing = std::exchange(m_bShowingModel, true);
    widget->setEnabled(state.enabled);
    switch (info->kind) {
    case ControlKind::RadioButton:
        static_cast<QRadioButton*>(widget)->setChecked(state.checked);
        break;
    case ControlKind::TextField: {
        auto* field = static_cast<QLineEdit*>(widget);
        if (state.limit > 0)
            field->setMaxLength(state.limit);
        if (field->text() != ToQt(state.text))
            field->setText(ToQt(state.text));
        break;
    }
    case ControlKind::StaticText:
        static_cast<QLabel*>(widget)->setText(ToQt(state.text));
        break;
    case ControlKind::DropDownList: {
        auto* list = static_cast<QComboBox*>(widget);
        QStringList entries;
        for (const std::string& entry : state.entries)
            entries << (info->style & STYLE_UPPER_CASE ? ToQt(entry).toUpper() : ToQt(entry));
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->itemText(i);
        if (shown != entries) {
            list->clear();
            list->addItems(entries);
        }
        for (int i = 0; i < list->count(); ++i) {
            const std::size_t at = static_cast<std::size_t>(i);
            const std::string tip = at < state.toolTips.size() ? state.toolTips[at] : std::string();
            list->setItemData(i, tip.empty() ? QVariant() : QVariant(ToQt(tip)), Qt::ToolTipRole);
        }
        if (list->currentIndex() != state.selection)
            list->setCurrentIndex(state.selection);
        FitDropDown(list);
        break;
    }
    default:
        break;
    }
    m_bShowingModel = showing;
}

void CTalvikDlg::VerdictChanged()
{
    update();
}

void CTalvikDlg::BusyChanged()
{
    if (m_model->IsInputLocked())
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

bool CTalvikDlg::ChooseFile(const std::string& title, std::string& path)
{
    return m_fileChooser(ToQt(title), path);
}

void CTalvikDlg::PostToWindow(std::function<void()> change)
{
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

// Closing, Enter and painting.

void CTalvikDlg::reject()
{
    // A procedure still works with the window's fields and the chip: let it end first.
    if (!m_model->MayClose())
        return;
    QDialog::reject();
}

void CTalvikDlg::closeEvent(QCloseEvent* event)
{
    if (!m_model->MayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CTalvikDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter reaches the window only from a field or a list (a focused push
    // button takes it itself); there it is the dialog's OK, which is ignored.
    // Alt+Space opens the system menu where the window manager leaves it to the window.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier) {
        ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CTalvikDlg::contextMenuEvent(QContextMenuEvent* event)
{
    ShowSystemMenu(event->globalPos());
}

void CTalvikDlg::ShowSystemMenu(const QPoint& at)
{
    QMenu menu(this);
    for (const CMenuEntry& entry : SystemMenuEntries())
        menu.addAction(ToQt(entry.caption))->setData(entry.id);
    if (const QAction* chosen = menu.exec(at))
        m_model->OnSysCommand(chosen->data().toInt());
}

void CTalvikDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    PaintVerdict();
}

void CTalvikDlg::PaintVerdict()
{
    const VerifyVerdict verdict = m_model->m_nVerdict;
    if (verdict == VERDICT_NONE)
        return;
    const bool pass = verdict == VERDICT_PASS;
    QPainter painter(this);
    painter.setFont(m_verdictFont);
    const QColor face = palette().color(QPalette::Window);
    const CRgb colour = VerdictColour(verdict, {face.red(), face.green(), face.blue()});
    painter.setPen(QColor(colour.red, colour.green, colour.blue));
    // Text is drawn transparently; the point given is the top-left corner of the text, not its baseline.
    const QFontMetrics metrics(m_verdictFont);
    painter.drawText(VERDICT_X, VERDICT_Y + metrics.ascent(), pass ? QStringLiteral("Pass") : QStringLiteral("Fail"));
}

// What the window sees before any of its controls: the input lock while a
// procedure runs, and the hex entry filter.

bool CTalvikDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (PreTranslateMessage(watched, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool CTalvikDlg::PreTranslateMessage(QObject* watched, QEvent* event)
{
    return IsLockedInput(watched, event) || IsFilteredHexKey(event) || IsHexFieldPaste(watched, event);
}

bool CTalvikDlg::IsLockedInput(QObject* watched, const QEvent* event) const
{
    if (!m_model->IsInputLocked() || !watched->isWidgetType() || !IsInputEvent(event->type()))
        return false;
    // Only this window is locked: message boxes opened meanwhile take input as usual.
    return static_cast<const QWidget*>(watched)->window() == this;
}

bool CTalvikDlg::IsFilteredHexKey(const QEvent* event) const
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this || !IsHexFilteredId(ControlIdOf(focus)))
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!CarriesCharacter(key) || IsResultFieldCopy(focus, key))
        return false;
    // A button does nothing with a typed character, but Qt presses it with the
    // space key's character; let that through so the button stays usable by keyboard.
    if (key.key() == Qt::Key_Space && qobject_cast<const QPushButton*>(focus))
        return false;
    return !IsHexCharacter(key);
}

bool CTalvikDlg::IsHexFieldPaste(QObject* watched, const QEvent* event) const
{
    const auto* field = qobject_cast<const QLineEdit*>(watched);
    if (!field || field->window() != this || !IsHexFilteredId(ControlIdOf(field)))
        return false;
    // The middle button pastes the selection, and Shift+Insert, Ctrl+Insert and
    // Shift+Delete are the clipboard keys that carry no character: each would
    // get past the typed-character filter.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        return static_cast<const QMouseEvent*>(event)->button() == Qt::MiddleButton;
    case QEvent::KeyPress: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (IsResultFieldCopy(field, *key))
            return false;
        return key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut);
    }
    default:
        return false;
    }
}
