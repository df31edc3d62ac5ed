#include "platform/CDC.h"

#include "platform/CScaledBitmaps.h"

#include <QFontMetrics>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QStringList>

namespace {
QColor toQColor(COLORREF cr)
{
    return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

// The width of a line of text in a font on a device of a resolution.
struct LineKey
{
    QFont font;
    int nDpi;
    QString text;
    bool operator==(const LineKey& o) const { return nDpi == o.nDpi && text == o.text && font == o.font; }
};
size_t qHash(const LineKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.nDpi, key.text);
}

// Measuring a line shapes its text; the desk draws the same few texts (its
// level displays, captions and values) on every paint, so their widths are
// kept. Per thread, and bounded: a new start once it holds this many.
int lineWidth(const QFontMetrics& fm, const QFont& font, const QPaintDevice* pDevice, const QString& line)
{
    constexpr qsizetype kMostKept = 1024;
    thread_local QHash<LineKey, int> widths;
    LineKey key{font, pDevice ? pDevice->logicalDpiX() : 0, line};
    const auto found = widths.constFind(key);
    if (found != widths.constEnd())
        return *found;
    if (widths.size() >= kMostKept)
        widths.clear();
    const int w = fm.horizontalAdvance(line);
    widths.insert(std::move(key), w);
    return w;
}
}  // namespace

CDC::CDC(QPainter* painter)
    : m_painter(painter), m_pPen(&m_defaultPen), m_pBrush(&m_defaultBrush), m_pFont(&m_defaultFont)
{
    m_defaultFont.CreatePointFont(90, QString());
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
}

CDC::~CDC()
{
    m_painter->restore();
}

void CDC::SetVisibleRegion(const QRegion& rgn, bool bSurfaceClips)
{
    m_bLimited = true;
    m_rgnVisible = rgn;
    if (!bSurfaceClips)
        m_painter->setClipRegion(rgn, m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

bool CDC::RectVisible(const CRect& rc) const
{
    return !m_bLimited || m_rgnVisible.intersects(rc.ToQRect());
}

void CDC::FillSolidRect(const CRect& rc, COLORREF cr)
{
    if (rc.IsRectEmpty() || !RectVisible(rc))
        return;
    m_painter->fillRect(rc.ToQRect(), toQColor(cr));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF cr)
{
    FillSolidRect(CRect(x, y, x + cx, y + cy), cr);
}

CPen* CDC::SelectObject(CPen* pPen)
{
    CPen* old = m_pPen;
    m_pPen = pPen ? pPen : &m_defaultPen;
    return old;
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    CBrush* old = m_pBrush;
    m_pBrush = pBrush ? pBrush : &m_defaultBrush;
    return old;
}

CFont* CDC::SelectObject(CFont* pFont)
{
    CFont* old = m_pFont;
    m_pFont = pFont ? pFont : &m_defaultFont;
    return old;
}

COLORREF CDC::SetTextColor(COLORREF cr)
{
    COLORREF old = m_crText;
    m_crText = cr;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF cr)
{
    COLORREF old = m_crBk;
    m_crBk = cr;
    return old;
}

int CDC::SetBkMode(int nMode)
{
    int old = m_nBkMode;
    m_nBkMode = nMode;
    return old;
}

void CDC::Rectangle(int l, int t, int r, int b)
{
    if (r <= l || b <= t || !RectVisible(CRect(l, t, r, b)))
        return;
    const int w = r - l;
    const int h = b - t;
    const bool penDrawn = m_pPen->m_nStyle != PS_NULL;
    // Pen and brush of one colour (tick marks), or a rectangle too thin to
    // have an inside: one fill covers it all.
    if (penDrawn && (w <= 2 * m_pPen->m_nWidth || h <= 2 * m_pPen->m_nWidth ||
                     (!m_pBrush->m_bNull && m_pBrush->m_crColor == m_pPen->m_crColor))) {
        m_painter->fillRect(QRect(l, t, w, h), toQColor(m_pPen->m_crColor));
        return;
    }
    if (!m_pBrush->m_bNull)
        m_painter->fillRect(QRect(l, t, w, h), toQColor(m_pBrush->m_crColor));
    if (m_pPen->m_nStyle == PS_NULL)
        return;
    const QColor pen = toQColor(m_pPen->m_crColor);
    const int pw = m_pPen->m_nWidth;
    // The pen stays inside the rectangle's pixels.
    m_painter->fillRect(QRect(l, t, w, pw < h ? pw : h), pen);
    m_painter->fillRect(QRect(l, b - (pw < h ? pw : h), w, pw < h ? pw : h), pen);
    m_painter->fillRect(QRect(l, t, pw < w ? pw : w, h), pen);
    m_painter->fillRect(QRect(r - (pw < w ? pw : w), t, pw < w ? pw : w, h), pen);
}

int CDC::DrawText(const QString& text, const CRect& rc, UINT nFormat)
{
    // Clipped text never leaves its rectangle: nothing to draw, only the
    // height to answer.
    if (!(nFormat & DT_NOCLIP) && !RectVisible(rc)) {
        const int nLines = (nFormat & DT_SINGLELINE) ? 1 : static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
        return nLines * QFontMetrics(m_pFont->GetQFont(), m_painter->device()).height();
    }
    const QFont& font = m_pFont->GetQFont();
    // Setting a font makes the painter resolve it again: only when it differs.
    if (!(m_painter->font() == font))
        m_painter->setFont(font);
    const QFontMetrics fm(font, m_painter->device());
    const int lineHeight = fm.height();

    QStringList lines;
    if (nFormat & DT_SINGLELINE) {
        QString one = text;
        one.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QString());
        lines << one;
    } else {
        QString t = text;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines = t.split(QLatin1Char('\n'));
    }

    int y = rc.top;
    if (nFormat & DT_SINGLELINE) {
        if (nFormat & DT_VCENTER)
            y = rc.top + (rc.Height() - lineHeight) / 2;
        else if (nFormat & DT_BOTTOM)
            y = rc.bottom - lineHeight;
    }

    m_painter->save();
    // Within the surface's own limit, if it has one.
    if (!(nFormat & DT_NOCLIP))
        m_painter->setClipRect(rc.ToQRect(), m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    for (const QString& line : lines) {
        const int tw = lineWidth(fm, font, m_painter->device(), line);
        int x = rc.left;
        if (nFormat & DT_CENTER)
            x = rc.left + (rc.Width() - tw) / 2;
        else if (nFormat & DT_RIGHT)
            x = rc.right - tw;
        if (m_nBkMode == OPAQUE && tw > 0)
            m_painter->fillRect(QRect(x, y, tw, lineHeight), toQColor(m_crBk));
        m_painter->setPen(toQColor(m_crText));
        m_painter->drawText(QPoint(x, y + fm.ascent()), line);
        y += lineHeight;
    }
    m_painter->restore();
    return static_cast<int>(lines.size()) * lineHeight;
}

void CDC::BitBlt(int x, int y, int w, int h, const CBitmap& bitmap, int xSrc, int ySrc)
{
    if (bitmap.IsNull() || w <= 0 || h <= 0 || !RectVisible(CRect(x, y, x + w, y + h)))
        return;
    const QRect rcSrc(xSrc, ySrc, w, h);
    const QTransform tDevice = m_painter->combinedTransform();
    if (!m_pScaled || tDevice.type() != QTransform::TxScale || tDevice.m11() <= 0 || tDevice.m22() <= 0) {
        m_painter->drawImage(QRect(x, y, w, h), bitmap.GetImage(), rcSrc);
        return;
    }
    // The device pixels the bitmap covers, each edge rounded to the nearest;
    // its copy scaled to them is put there unscaled.
    const QRectF rcMapped = tDevice.mapRect(QRectF(x, y, w, h));
    const QRect rcDevice(QPoint(qRound(rcMapped.left()), qRound(rcMapped.top())),
                         QPoint(qRound(rcMapped.right()) - 1, qRound(rcMapped.bottom()) - 1));
    if (rcDevice.isEmpty())
        return;
    const QImage& scaled = m_pScaled->Get(bitmap.GetImage(), rcSrc, rcDevice.size(), tDevice.m11(), tDevice.m22());
    const QTransform tWorld = m_painter->worldTransform();
    m_painter->setWorldTransform(QTransform::fromScale(tWorld.m11() / tDevice.m11(), tWorld.m22() / tDevice.m22()));
    m_painter->drawImage(QPointF(rcDevice.topLeft()), scaled);
    m_painter->setWorldTransform(tWorld);
}
