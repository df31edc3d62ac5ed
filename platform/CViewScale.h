#pragma once
// The factor a view draws at: its drawing's own units to window pixels and
// back. Child widgets are placed with their edges rounded and their fonts
// scaled; damage is mapped rounded outward, so an edge that falls between
// pixels is never left unpainted. At 1 every mapping is the identity.
#include <QtGlobal>

class QFont;
class QRect;
class QSize;

class CViewScale
{
public:
    explicit CViewScale(qreal dFactor = 1.0) : m_dFactor(dFactor) {}

    qreal GetFactor() const { return m_dFactor; }
    bool IsIdentity() const { return m_dFactor == 1.0; }

    // The largest factor at which a drawing of sizeNatural fits in sizeRoom.
    static qreal Fit(const QSize& sizeRoom, const QSize& sizeNatural);
    // Below this factor texts no longer read: a view scrolls instead.
    static constexpr qreal kMinReadable = 0.5;
    // Fit, but never above 1 nor below kMinReadable: a drawing is only ever
    // made smaller, and only as far as it stays readable.
    static qreal FitShrinking(const QSize& sizeRoom, const QSize& sizeNatural);

    // The drawing's size in window pixels (rounded up: nothing cut off).
    QSize ToWindow(const QSize& size) const;
    // A child widget's place: each edge rounded to the nearest pixel.
    QRect PlaceRect(const QRect& rc) const;
    QFont ScaleFont(const QFont& font) const;
    // Damage in drawing units to the window pixels it covers, with a pixel
    // to spare for antialiased edges.
    QRect ToWindowOutward(const QRect& rc) const;
    // Window pixels to the drawing units that reach them.
    QRect ToDrawingOutward(const QRect& rc) const;

private:
    qreal m_dFactor;
};
