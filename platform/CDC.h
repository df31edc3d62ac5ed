#pragma once
// A drawing surface with the window system's rules, over a QPainter:
// rectangles cover left..right-1 x top..bottom-1, a 1-pixel pen draws on the
// outermost pixels of that area, text is drawn on an opaque background by
// default, and fonts are point fonts.
#include "platform/CGdiObjects.h"
#include "platform/CRect.h"
#include "platform/KalvoTypes.h"

#include <QRegion>
#include <QString>

class CScaledBitmaps;
class QPainter;

enum : UINT {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOCLIP = 0x100,
    DT_NOPREFIX = 0x800,
};
enum { TRANSPARENT = 1, OPAQUE = 2 };

class CDC
{
public:
    explicit CDC(QPainter* painter);
    ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    QPainter* GetPainter() const { return m_painter; }

    // Limits drawing to a region of the surface (surface coordinates): what
    // lies wholly outside it is skipped, and nothing is drawn beyond it.
    // bSurfaceClips: the surface already keeps every pixel within the region
    // (a window painting its damage), so the painter gets no clip of its own;
    // under a scale, each text drawn would otherwise replay that clip twice.
    void SetVisibleRegion(const QRegion& rgn, bool bSurfaceClips = false);
    // Whether any of rc would be drawn.
    bool RectVisible(const CRect& rc) const;

    void FillSolidRect(const CRect& rc, COLORREF cr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF cr);

    // Select returns the previous object, to be selected again afterwards.
    // Null selects the surface's default (black 1-pixel pen, white brush,
    // system font).
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CFont* SelectObject(CFont* pFont);

    COLORREF SetTextColor(COLORREF cr);
    COLORREF SetBkColor(COLORREF cr);
    int SetBkMode(int nMode);
    COLORREF GetTextColor() const { return m_crText; }
    COLORREF GetBkColor() const { return m_crBk; }

    // Outline with the current pen, interior with the current brush.
    void Rectangle(int l, int t, int r, int b);
    void Rectangle(const CRect& rc) { Rectangle(rc.left, rc.top, rc.right, rc.bottom); }

    // Text in a rectangle. Horizontal: DT_LEFT, DT_CENTER, DT_RIGHT.
    // Vertical centring (DT_VCENTER) and DT_BOTTOM act only with
    // DT_SINGLELINE; otherwise text starts at the top, one line per '\n'.
    // Clipped to the rectangle unless DT_NOCLIP.
    int DrawText(const QString& text, const CRect& rc, UINT nFormat);

    // Copies w x h pixels from (xSrc, ySrc) of the bitmap to (x, y), unscaled.
    void BitBlt(int x, int y, int w, int h, const CBitmap& bitmap, int xSrc, int ySrc);
    // Where a surface drawn at a scale keeps its bitmaps scaled, so that each
    // is scaled once per scale rather than on every paint (null: scale each time).
    void SetScaledBitmaps(CScaledBitmaps* pScaled) { m_pScaled = pScaled; }

private:
    QPainter* m_painter;
    CPen m_defaultPen;
    CBrush m_defaultBrush;
    CFont m_defaultFont;
    CPen* m_pPen;
    CBrush* m_pBrush;
    CFont* m_pFont;
    COLORREF m_crText = RGB(0, 0, 0);
    COLORREF m_crBk = RGB(255, 255, 255);
    int m_nBkMode = OPAQUE;
    bool m_bLimited = false;
    QRegion m_rgnVisible;
    CScaledBitmaps* m_pScaled = nullptr;
};
