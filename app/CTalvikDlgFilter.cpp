// What the window sees before any of its controls: the input lock while a
// procedure runs, and the hex entry filter.
#include "app/CTalvikDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "app/ControlIds.h"
#include "app/HexEntryFilter.h"

namespace {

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

} // namespace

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
    if (m_nInputLocks == 0 || !watched->isWidgetType() || !IsInputEvent(event->type()))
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
    if (!CarriesCharacter(key))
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
        return key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut);
    }
    default:
        return false;
    }
}
