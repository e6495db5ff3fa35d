// The window's painting and the painted verdict.
#include "app/CTalvikDlg.h"

#include <QFontMetrics>
#include <QPainter>

void CTalvikDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    PaintVerdict();
}

void CTalvikDlg::PaintVerdict()
{
    if (m_nVerdict == VERDICT_NONE)
        return;
    const bool pass = m_nVerdict == VERDICT_PASS;
    QPainter painter(this);
    painter.setFont(m_verdictFont);
    painter.setPen(pass ? QColor(0, 0, 255) : QColor(255, 0, 0));
    // Text is drawn transparently; the point given is the top-left corner of the text, not its baseline.
    const QFontMetrics metrics(m_verdictFont);
    painter.drawText(VERDICT_X, VERDICT_Y + metrics.ascent(), pass ? QStringLiteral("Pass") : QStringLiteral("Fail"));
}
