#pragma once
// Pens, brushes, point fonts and resource bitmaps for CDC. They only describe
// what to draw with; CDC turns them into QPainter state.
#include "platform/KalvoTypes.h"

#include <QFont>
#include <QImage>
#include <QString>

enum { PS_SOLID = 0, PS_NULL = 5 };

class CPen
{
public:
    CPen() = default;
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    bool CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
    {
        m_nStyle = nPenStyle;
        m_nWidth = nWidth < 1 ? 1 : nWidth;
        m_crColor = crColor;
        return true;
    }
    int m_nStyle = PS_SOLID;
    int m_nWidth = 1;
    COLORREF m_crColor = RGB(0, 0, 0);
};

class CBrush
{
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    bool CreateSolidBrush(COLORREF crColor)
    {
        m_crColor = crColor;
        m_bNull = false;
        return true;
    }
    COLORREF m_crColor = RGB(255, 255, 255);
    bool m_bNull = false;
};

class CFont
{
public:
    // nPointSize is in tenths of a point; an empty face name means the
    // system's default face. The size is fixed in pixels at 96 dpi so that the
    // desk looks the same on every surface it is painted on.
    bool CreatePointFont(int nPointSize, const QString& faceName);
    const QFont& GetQFont() const { return m_font; }
    int GetPixelSize() const { return m_font.pixelSize(); }

private:
    QFont m_font;
};

// A bitmap resource, found by its numeric id (":/bitmaps/<id>.png" in the
// program's resources, or an image registered at run time).
class CBitmap
{
public:
    bool LoadBitmap(UINT nIDResource);
    bool IsNull() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    const QImage& GetImage() const { return m_image; }

    // Makes an image available under an id (used where the resources are not linked in).
    static void RegisterResource(UINT nIDResource, const QImage& image);

private:
    QImage m_image;
};
