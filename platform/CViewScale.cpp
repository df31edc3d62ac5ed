/*
 * Maps sizes, rectangles and fonts between drawing units and window pixels by one factor. The
 * rounding depends on the use: whole sizes round up, widget edges round to the nearest pixel, and
 * damage rounds outward in either direction. Fit and FitShrinking choose the factor from the room
 * available.
 */
#include "platform/CViewScale.h"

#include <QFont>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <cmath>

namespace {
int roundDown(qreal d) { return static_cast<int>(std::floor(d)); }
int roundUp(qreal d) { return static_cast<int>(std::ceil(d)); }
int roundNear(qreal d) { return static_cast<int>(std::lround(d)); }
}  // namespace

// An empty natural size gives 1 rather than a division by zero. Otherwise the tighter axis wins:
// room 800x300 for a drawing of 400x200 gives min(2, 1.5) = 1.5.
qreal CViewScale::Fit(const QSize& sizeRoom, const QSize& sizeNatural)
{
    if (sizeNatural.isEmpty())
        return 1.0;
    return std::min(sizeRoom.width() / qreal(sizeNatural.width()), sizeRoom.height() / qreal(sizeNatural.height()));
}

qreal CViewScale::FitShrinking(const QSize& sizeRoom, const QSize& sizeNatural)
{
    return std::clamp(Fit(sizeRoom, sizeNatural), kMinReadable, 1.0);
}

QSize CViewScale::ToWindow(const QSize& size) const
{
    return QSize(roundUp(size.width() * m_dFactor), roundUp(size.height() * m_dFactor));
}

// Each edge is rounded on its own, so widgets that share an edge still meet. Left 3 and width 5 at
// 1.5 give edges 5 and 12, because lround takes 4.5 up, so the width is 7.
QRect CViewScale::PlaceRect(const QRect& rc) const
{
    const int l = roundNear(rc.left() * m_dFactor);
    const int t = roundNear(rc.top() * m_dFactor);
    const int r = roundNear((rc.left() + rc.width()) * m_dFactor);
    const int b = roundNear((rc.top() + rc.height()) * m_dFactor);
    return QRect(l, t, r - l, b - t);
}

QFont CViewScale::ScaleFont(const QFont& font) const
{
    if (IsIdentity())
        return font;
    QFont scaled = font;
    // A pixel-sized font is kept at least one pixel tall. Any other font has a point size, which
    // is scaled without rounding.
    if (font.pixelSize() > 0)
        scaled.setPixelSize(std::max(1, roundNear(font.pixelSize() * m_dFactor)));
    else
        scaled.setPointSizeF(font.pointSizeF() * m_dFactor);
    return scaled;
}

QRect CViewScale::ToWindowOutward(const QRect& rc) const
{
    if (IsIdentity())
        return rc;
    // Floor and ceiling cover every pixel that is partly touched, and the extra pixel on each side
    // covers antialiasing. Left 1 and width 2 at 1.5 give pixels 0 to 6.
    const int l = roundDown(rc.left() * m_dFactor) - 1;
    const int t = roundDown(rc.top() * m_dFactor) - 1;
    const int r = roundUp((rc.left() + rc.width()) * m_dFactor) + 1;
    const int b = roundUp((rc.top() + rc.height()) * m_dFactor) + 1;
    return QRect(l, t, r - l, b - t);
}

QRect CViewScale::ToDrawingOutward(const QRect& rc) const
{
    if (IsIdentity())
        return rc;
    // Dividing by the factor, floor and ceiling take in every unit that reaches a pixel of rc; no
    // margin is added here.
    const int l = roundDown(rc.left() / m_dFactor);
    const int t = roundDown(rc.top() / m_dFactor);
    const int r = roundUp((rc.left() + rc.width()) / m_dFactor);
    const int b = roundUp((rc.top() + rc.height()) / m_dFactor);
    return QRect(l, t, r - l, b - t);
}
