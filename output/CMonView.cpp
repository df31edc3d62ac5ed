/*
 * Paints the monitor as a fixed 1470 × 700 grid of eleven bands, with up to 50 addresses in each
 * band. Each address has a number cell, an output cell and an input cell stacked below it. A 50 ms
 * timer marks every value cell for repainting. Each paint then fills the clipped part of an
 * offscreen image from one copy of the frames and copies only that part to the viewport. Scrolling
 * repaints everything, because the grid moves under the viewport.
 */
#include "output/CMonView.h"

#include "output/DoctorMXList.h"
#include "platform/CDC.h"
#include "show/CKalvoCFDoc.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>

namespace {
constexpr int ADDRESSES = 512;
constexpr int PER_BAND = 50;
// (512 + 49) / 50 = 11: bands 0 to 9 hold 50 addresses each, and band 10 holds 501 to 512.
constexpr int BANDS = (ADDRESSES + PER_BAND - 1) / PER_BAND;  // 11, the last one short
constexpr COLORREF CR_LABEL = RGB(191, 191, 191);
constexpr COLORREF CR_OUT = RGB(255, 255, 230);
constexpr COLORREF CR_IN = RGB(127, 127, 127);
// Texts sit at the top of their cells: vertical centring needs a single line.
constexpr UINT TEXT_FORMAT = DT_CENTER | DT_VCENTER;

// Bands are 60 px apart; address 51 falls in band 1, whose top is at 60.
int bandTop(int a) { return 60 * ((a - 1) / PER_BAND); }
// Columns are 28 px apart: address 51 gives 28 × 1 + 10 = 38, and address 50 gives 28 × 50 + 10 =
// 1410, whose 30 px cell ends at 1440, inside CX_SCROLL.
int columnLeft(int a) { return 28 * ((a - 1) % PER_BAND + 1) + 10; }

QString valueText(BYTE b)
{
    // A zero level gives an empty text.
    return b == 0 ? QString() : QString::number(b);
}
}  // namespace

CMonView::CMonView(CKalvoCFDoc* pDoc, QWidget* pParent) : QAbstractScrollArea(pParent), m_pDocument(pDoc)
{
    // The whole area is painted on every paint: no background erase.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    if (m_pDocument)
        m_pDocument->AddView(this);
}

CMonView::~CMonView()
{
    // Only OnInitialUpdate starts the timer; 0 means it never ran.
    if (m_nTimer)
        killTimer(m_nTimer);
    // This undoes the AddView done in the constructor.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

CRect CMonView::AddressRect(int a)
{
    const int l = columnLeft(a);
    const int y = bandTop(a);
    // The three cells of an address are stacked 20 px apart, each 30 × 30: the address at +10, the
    // output at +30 and the input at +50. For address 1 the address cell is (38, 10)–(68, 40).
    return CRect(l, y + 10, l + 30, y + 40);
}

CRect CMonView::OutRect(int a)
{
    const int l = columnLeft(a);
    const int y = bandTop(a);
    return CRect(l, y + 30, l + 30, y + 60);
}

CRect CMonView::InRect(int a)
{
    const int l = columnLeft(a);
    const int y = bandTop(a);
    return CRect(l, y + 50, l + 30, y + 80);
}

void CMonView::OnInitialUpdate()
{
    // Scroll ranges are set first, so the first paint already scrolls correctly; a repeated call
    // never starts a second timer.
    UpdateScrollBars();
    if (!m_nTimer)
        m_nTimer = startTimer(TIMER_PERIOD_MS, Qt::PreciseTimer);
}

CPoint CMonView::GetScrollPosition() const
{
    return CPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CMonView::OnDraw(CDC* pDC)
{
    if (!m_pDocument)
        return;
    QPainter* pTarget = pDC->GetPainter();
    const QRect rcAll(0, 0, CX_SCROLL, CY_SCROLL);
    // Only what the surface will show is drawn; the rest of the bitmap is
    // never copied.
    const QRect rcClip = pTarget->hasClipping() ? pTarget->clipBoundingRect().toAlignedRect() & rcAll : rcAll;
    // An exposed region lying wholly outside the 1470 × 700 area leaves nothing to draw.
    if (rcClip.isEmpty())
        return;
    // The image is made once at full size and reused; each paint overwrites only its clip part.
    if (m_imgOff.isNull())
        m_imgOff = QImage(CX_SCROLL, CY_SCROLL, QImage::Format_RGB32);

    // One consistent copy of the first interface's frames, taken under the
    // list lock: the refresh thread may be adding or dropping interfaces.
    BYTE byOut[DRMX_FRAME_SIZE];
    BYTE byIn[DRMX_FRAME_SIZE];
    const bool bDevice = DmxCopyFrames(0, byOut, byIn);

    {
        QPainter painter(&m_imgOff);
        CDC dc(&painter);
        // QRect's right() and bottom() are inclusive, hence the + 1 when clearing the clip part to
        // black.
        dc.FillSolidRect(CRect(rcClip.left(), rcClip.top(), rcClip.right() + 1, rcClip.bottom() + 1), RGB(0, 0, 0));
        dc.SetBkColor(RGB(0, 0, 0));
        dc.SetTextColor(CR_LABEL);
        CFont font;
        font.CreatePointFont(100, QString());
        CFont* pOldFont = dc.SelectObject(&font);
        // Cells outside the clip are skipped, so a timer repaint that covers only value cells
        // draws little text.
        auto visible = [&rcClip](const CRect& rc) { return rcClip.intersects(rc.ToQRect()); };

        for (int k = 0; k < BANDS; ++k) {
            const int y = 60 * k;
            const CRect rcOutLabel(5, y + 30, 40, y + 60);
            const CRect rcInLabel(5, y + 50, 40, y + 80);
            if (visible(rcOutLabel))
                dc.DrawText(QStringLiteral("OUT"), rcOutLabel, TEXT_FORMAT);
            if (visible(rcInLabel))
                dc.DrawText(QStringLiteral("IN"), rcInLabel, TEXT_FORMAT);
            for (int j = 1; j <= PER_BAND; ++j) {
                const int a = PER_BAND * k + j;
                // Only band 10 stops early, once the address reaches 513.
                if (a > ADDRESSES)
                    break;
                const CRect rcAddress = AddressRect(a);
                if (visible(rcAddress))
                    dc.DrawText(QString::number(a), rcAddress, TEXT_FORMAT);
                // Without a device only labels and addresses are drawn, and the value cells stay
                // black.
                if (!bDevice)
                    continue;
                const CRect rcOut = OutRect(a);
                // Zero levels leave their cell blank.
                if (byOut[a] != 0 && visible(rcOut)) {
                    dc.SetTextColor(CR_OUT);
                    dc.DrawText(valueText(byOut[a]), rcOut, TEXT_FORMAT);
                    // The colour goes back to the label colour so that the next address number is
                    // not drawn in a value colour.
                    dc.SetTextColor(CR_LABEL);
                }
                const CRect rcIn = InRect(a);
                if (byIn[a] != 0 && visible(rcIn)) {
                    dc.SetTextColor(CR_IN);
                    dc.DrawText(valueText(byIn[a]), rcIn, TEXT_FORMAT);
                    dc.SetTextColor(CR_LABEL);
                }
            }
        }
        dc.SelectObject(pOldFont);
    }
    // Only the clip rectangle is copied; the painter's translation places it at the scrolled
    // position.
    pTarget->drawImage(rcClip.topLeft(), m_imgOff, rcClip);
}

void CMonView::OnTimer(int /*nIDEvent*/)
{
    // Cells are marked in viewport coordinates, so the scroll offset is subtracted; the 1024
    // update calls are gathered into the next paint.
    const CPoint ptScroll = GetScrollPosition();
    QWidget* pViewport = viewport();
    for (int a = 1; a <= ADDRESSES; ++a) {
        CRect rcOut = OutRect(a);
        rcOut.OffsetRect(-ptScroll.x, -ptScroll.y);
        pViewport->update(rcOut.ToQRect());
        CRect rcIn = InRect(a);
        rcIn.OffsetRect(-ptScroll.x, -ptScroll.y);
        pViewport->update(rcIn.ToQRect());
    }
}

void CMonView::paintEvent(QPaintEvent* pEvent)
{
    QPainter painter(viewport());
    // Outside the painted area the view stays black.
    const CPoint ptScroll = GetScrollPosition();
    // This is the exposed region minus the area's rectangle in viewport coordinates. OnDraw never
    // paints that remainder, and with opaque painting nothing else would.
    const QRegion rgnOutside = QRegion(pEvent->rect()) - QRect(-ptScroll.x, -ptScroll.y, CX_SCROLL, CY_SCROLL);
    for (const QRect& rc : rgnOutside)
        painter.fillRect(rc, Qt::black);
    painter.setClipRegion(pEvent->region());
    // The translation lets OnDraw work in area coordinates, the same ones the cell rectangles use.
    painter.translate(-ptScroll.x, -ptScroll.y);
    CDC dc(&painter);
    OnDraw(&dc);
}

void CMonView::resizeEvent(QResizeEvent* pEvent)
{
    QAbstractScrollArea::resizeEvent(pEvent);
    // Scroll ranges depend on the viewport size, so every resize recomputes them.
    UpdateScrollBars();
}

void CMonView::timerEvent(QTimerEvent* pEvent)
{
    // Only the monitor's own timer triggers the refresh; other timers go to the base class.
    if (pEvent->timerId() == m_nTimer)
        OnTimer(1);
    else
        QAbstractScrollArea::timerEvent(pEvent);
}

void CMonView::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // The whole viewport is repainted at the new position instead of its pixels being shifted.
    viewport()->update();
}

void CMonView::UpdateScrollBars()
{
    const QSize sz = viewport()->size();
    // A viewport 1000 px wide gives the range 0..470; one wider than 1470 gives 0..0, so there is
    // no scrolling.
    horizontalScrollBar()->setRange(0, std::max(0, CX_SCROLL - sz.width()));
    horizontalScrollBar()->setPageStep(sz.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, CY_SCROLL - sz.height()));
    verticalScrollBar()->setPageStep(sz.height());
    verticalScrollBar()->setSingleStep(20);
}
