/*
 * Sorts key presses by key code first, and by the text they typed only where the code leaves it
 * open.
 */
#include "app/HexEntryFilter.h"

#include <QKeyEvent>

bool CarriesCharacter(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Delete:
        return false;
    case Qt::Key_Backspace:
        return true;
    default:
        return !key.text().isEmpty();
    }
}

bool IsHexCharacter(const QKeyEvent& key)
{
    // Tested before Backspace, so Control+Backspace is refused while plain Backspace passes.
    if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    if (key.key() == Qt::Key_Backspace)
        return true;
    const QString text = key.text();
    if (text.size() != 1)
        return false;
    return IsHexCharacter(static_cast<char32_t>(text.at(0).unicode()));
}
