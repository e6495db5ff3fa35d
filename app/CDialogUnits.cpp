#include "app/CDialogUnits.h"

#include <QFontMetrics>

namespace {

// Rounds units * base / divisor to the nearest pixel.
int Scale(int units, int base, int divisor)
{
    return (units * base + divisor / 2) / divisor;
}

} // namespace

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_nBaseWidth = (letters / 26 + 1) / 2;
    m_nBaseHeight = metrics.height();
}

int CDialogUnits::X(int units) const
{
    return Scale(units, m_nBaseWidth, 4);
}

int CDialogUnits::Y(int units) const
{
    return Scale(units, m_nBaseHeight, 8);
}

QRect CDialogUnits::Rect(int x, int y, int width, int height) const
{
    // Edges are converted, not sizes, so neighbouring controls meet exactly.
    const int left = X(x);
    const int top = Y(y);
    return QRect(left, top, X(x + width) - left, Y(y + height) - top);
}
