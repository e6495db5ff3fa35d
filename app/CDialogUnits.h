#pragma once

#include <QFont>
#include <QRect>

// Converts dialog units to pixels from a font's average character width and
// height, as dialog templates do: a unit is a quarter of the average width
// across and an eighth of the height down.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int width, int height) const;

    int BaseWidth() const { return m_nBaseWidth; }
    int BaseHeight() const { return m_nBaseHeight; }

private:
    int m_nBaseWidth;
    int m_nBaseHeight;
};
