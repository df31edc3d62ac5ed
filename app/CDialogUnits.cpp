/*
 * Measures the font once into two base values, then scales by base/4 across and base/8 down,
 * truncating.
 */
#include "app/CDialogUnits.h"

#include <QFontMetrics>

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetrics fm(font);
    // Average width of the 52 Latin letters, rounded to the nearest pixel.
    const int nWidth = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // nWidth/26 is twice the average width, and +1 then halving rounds it: 364 px gives 14, then
    // 7, so 170 units give 170*7/4 = 297 px.
    m_nBaseX = std::max(1, (nWidth / 26 + 1) / 2);
    m_nBaseY = std::max(1, fm.height());
}

QRect CDialogUnits::ToPixels(int x, int y, int cx, int cy) const
{
    return QRect(x * m_nBaseX / 4, y * m_nBaseY / 8, cx * m_nBaseX / 4, cy * m_nBaseY / 8);
}

QSize CDialogUnits::ToPixels(int cx, int cy) const { return QSize(cx * m_nBaseX / 4, cy * m_nBaseY / 8); }
