#include "windows/CMonView.h"

#include "output/DoctorMXList.h"
#include "platform/CDC.h"
#include "show/CKalvoCFDoc.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr int ADDRESSES = 512;
constexpr int PER_BAND = 50;
constexpr int BANDS = (ADDRESSES + PER_BAND - 1) / PER_BAND;  // 11, the last one short
constexpr COLORREF CR_LABEL = RGB(191, 191, 191);
constexpr COLORREF CR_OUT = RGB(255, 255, 230);
constexpr COLORREF CR_IN = RGB(127, 127, 127);
// Texts sit at the top of their cells: vertical centring needs a single line.
constexpr UINT TEXT_FORMAT = DT_CENTER | DT_VCENTER;

int bandTop(int a) { return 60 * ((a - 1) / PER_BAND); }
int columnLeft(int a) { return 28 * ((a - 1) % PER_BAND + 1) + 10; }

QString valueText(BYTE b)
{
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
    if (m_nTimer)
        killTimer(m_nTimer);
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

CRect CMonView::AddressRect(int a)
{
    const int l = columnLeft(a);
    const int y = bandTop(a);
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

void CMonView::SetUniverse(int nUniverse)
{
    m_nUniverse = nUniverse;
    viewport()->update();
}

void CMonView::OnInitialUpdate()
{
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
    const QRect rcAll(QPoint(0, 0), m_scale.ToWindow(QSize(CX_SCROLL, CY_SCROLL)));
    // Only what the surface will show is drawn.
    const QRect rcClip = pTarget->hasClipping() ? pTarget->clipBoundingRect().toAlignedRect() & rcAll : rcAll;
    if (rcClip.isEmpty())
        return;

    // One consistent copy of the shown device's frames, taken under the
    // list lock: the refresh thread may be adding or dropping interfaces.
    BYTE byOut[DRMX_FRAME_SIZE];
    BYTE byIn[DRMX_FRAME_SIZE];
    const bool bDevice = DmxCopyFrames(m_nUniverse, byOut, byIn);

    // The window system's backing store is the off-screen bitmap: nothing
    // half-painted is ever shown.
    pTarget->save();
    pTarget->setCompositionMode(QPainter::CompositionMode_Source);
    // Layers at the pixel ratio of the surface painted, so that they are
    // copied pixel for pixel: a copy scaled up would blur every text.
    const qreal dRatio = pTarget->device()->devicePixelRatioF();
    const QImage& imgLayer = StaticLayer(dRatio);
    pTarget->drawImage(QRectF(rcClip), imgLayer,
                       QRectF(QPointF(rcClip.topLeft()) * dRatio, QSizeF(rcClip.size()) * dRatio));
    if (bDevice) {
        // A value's text lands on black and touches no other text, so adding
        // its painted cell gives the same pixels as drawing it.
        pTarget->setCompositionMode(QPainter::CompositionMode_Plus);
        for (int a = 1; a <= ADDRESSES; ++a) {
            const QRect rcOut = m_scale.PlaceRect(OutRect(a).ToQRect());
            if (byOut[a] != 0 && rcClip.intersects(rcOut))
                pTarget->drawImage(rcOut.topLeft(), ValueCell(byOut[a], CR_OUT, dRatio));
            const QRect rcIn = m_scale.PlaceRect(InRect(a).ToQRect());
            if (byIn[a] != 0 && rcClip.intersects(rcIn))
                pTarget->drawImage(rcIn.topLeft(), ValueCell(byIn[a], CR_IN, dRatio));
        }
    }
    pTarget->restore();
}

void CMonView::DrawLayout(CDC* pDC, const BYTE* pOut, const BYTE* pIn)
{
    pDC->FillSolidRect(CRect(0, 0, CX_SCROLL, CY_SCROLL), RGB(0, 0, 0));
    pDC->SetBkColor(RGB(0, 0, 0));
    pDC->SetTextColor(CR_LABEL);
    CFont font;
    font.CreatePointFont(100, QString());
    CFont* pOldFont = pDC->SelectObject(&font);
    for (int k = 0; k < BANDS; ++k) {
        const int y = 60 * k;
        pDC->DrawText(QStringLiteral("OUT"), CRect(5, y + 30, 40, y + 60), TEXT_FORMAT);
        pDC->DrawText(QStringLiteral("IN"), CRect(5, y + 50, 40, y + 80), TEXT_FORMAT);
        for (int j = 1; j <= PER_BAND; ++j) {
            const int a = PER_BAND * k + j;
            if (a > ADDRESSES)
                break;
            pDC->DrawText(QString::number(a), AddressRect(a), TEXT_FORMAT);
            if (!pOut || !pIn)
                continue;
            pDC->SetTextColor(CR_OUT);
            pDC->DrawText(valueText(pOut[a]), OutRect(a), TEXT_FORMAT);
            pDC->SetTextColor(CR_IN);
            pDC->DrawText(valueText(pIn[a]), InRect(a), TEXT_FORMAT);
            pDC->SetTextColor(CR_LABEL);
        }
    }
    pDC->SelectObject(pOldFont);
}

bool CMonView::UsesSharedLayers(qreal dRatio) const
{
    return m_scale.IsIdentity() && dRatio == 1.0;
}

const QImage& CMonView::StaticLayer(qreal dRatio)
{
    // Labels and addresses never change: painted once, copied at each paint.
    static const QImage img = MakeStaticLayer(1.0, 1.0);
    if (UsesSharedLayers(dRatio))
        return img;
    // Drawn at the factor and the surface's pixel ratio: sharp, never stretched.
    if (m_imgLayer.isNull() || m_imgLayer.devicePixelRatio() != dRatio) {
        for (auto& cells : m_arrCells)
            for (QImage& cell : cells)
                cell = QImage();
        m_imgLayer = MakeStaticLayer(m_scale.GetFactor(), dRatio);
    }
    return m_imgLayer;
}

const QImage& CMonView::ValueCell(BYTE b, COLORREF cr, qreal dRatio)
{
    // One painted cell per value and colour, made when first needed.
    static QImage cells[2][256];
    const int nColour = cr == CR_OUT ? 0 : 1;
    QImage& img = UsesSharedLayers(dRatio) ? cells[nColour][b] : m_arrCells[nColour][b];
    if (img.isNull())
        img = MakeValueCell(b, cr, m_scale.GetFactor(), dRatio);
    return img;
}

QImage CMonView::MakeStaticLayer(qreal dScale, qreal dRatio)
{
    QImage layer(CViewScale(dScale * dRatio).ToWindow(QSize(CX_SCROLL, CY_SCROLL)), QImage::Format_RGB32);
    // The drawing may end inside the last pixel: that pixel stays black.
    layer.fill(Qt::black);
    layer.setDevicePixelRatio(dRatio);
    QPainter painter(&layer);
    if (dScale != 1.0)
        painter.scale(dScale, dScale);
    CDC dc(&painter);
    DrawLayout(&dc, nullptr, nullptr);
    return layer;
}

QImage CMonView::MakeValueCell(BYTE b, COLORREF cr, qreal dScale, qreal dRatio)
{
    // Only the rows of its one line of text: below them the cell stays black.
    const int nSide = static_cast<int>(std::ceil(30 * dScale * dRatio));
    QImage cell(nSide, nSide, QImage::Format_RGB32);
    cell.fill(Qt::black);
    cell.setDevicePixelRatio(dRatio);
    int nLineHeight = 0;
    {
        QPainter painter(&cell);
        if (dScale != 1.0)
            painter.scale(dScale, dScale);
        CDC dc(&painter);
        CFont font;
        font.CreatePointFont(100, QString());
        CFont* pOldFont = dc.SelectObject(&font);
        dc.SetBkColor(RGB(0, 0, 0));
        dc.SetTextColor(cr);
        nLineHeight = dc.DrawText(valueText(b), CRect(0, 0, 30, 30), TEXT_FORMAT);
        dc.SelectObject(pOldFont);
    }
    const int nRows = std::clamp(static_cast<int>(std::ceil(nLineHeight * dScale * dRatio)), 1, nSide);
    QImage img = cell.copy(0, 0, nSide, nRows);
    img.setDevicePixelRatio(dRatio);
    return img;
}

void CMonView::OnTimer(int /*nIDEvent*/)
{
    // Every value cell, at its place on screen. The cells of a band touch
    // each other, so a band's output and input cells together make one
    // rectangle: one invalidation per band covers exactly the same area.
    const CPoint ptScroll = GetScrollPosition();
    for (int k = 0; k < BANDS; ++k) {
        const int aFirst = PER_BAND * k + 1;
        const int aLast = std::min(PER_BAND * (k + 1), ADDRESSES);
        const CRect rc(OutRect(aFirst).left, OutRect(aFirst).top, InRect(aLast).right, InRect(aLast).bottom);
        viewport()->update(m_scale.ToWindowOutward(rc.ToQRect()).translated(-ptScroll.x, -ptScroll.y));
    }
}

void CMonView::paintEvent(QPaintEvent* pEvent)
{
    QPainter painter(viewport());
    // Outside the painted area the view stays black.
    const CPoint ptScroll = GetScrollPosition();
    const QRect rcMonitor(QPoint(-ptScroll.x, -ptScroll.y), m_scale.ToWindow(QSize(CX_SCROLL, CY_SCROLL)));
    const QRegion rgnOutside = QRegion(pEvent->rect()) - rcMonitor;
    for (const QRect& rc : rgnOutside)
        painter.fillRect(rc, Qt::black);
    painter.setClipRegion(pEvent->region());
    painter.translate(-ptScroll.x, -ptScroll.y);
    CDC dc(&painter);
    OnDraw(&dc);
}

void CMonView::resizeEvent(QResizeEvent* pEvent)
{
    QAbstractScrollArea::resizeEvent(pEvent);
    // What the view can hold without scroll bars decides, so the factor does
    // not change with the scroll bars it brings or removes.
    const CViewScale scale(CViewScale::FitShrinking(maximumViewportSize(), QSize(CX_SCROLL, CY_SCROLL)));
    if (scale.GetFactor() != m_scale.GetFactor()) {
        m_scale = scale;
        m_imgLayer = QImage();  // made again at the new factor
        viewport()->update();
    }
    UpdateScrollBars();
}

void CMonView::timerEvent(QTimerEvent* pEvent)
{
    if (pEvent->timerId() == m_nTimer)
        OnTimer(1);
    else
        QAbstractScrollArea::timerEvent(pEvent);
}

void CMonView::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    viewport()->update();
}

void CMonView::UpdateScrollBars()
{
    // A view that holds the whole area needs no scroll bars, whatever the
    // scroll bars shown so far take from the viewport.
    const QSize szMax = maximumViewportSize();
    const QSize szMonitor = m_scale.ToWindow(QSize(CX_SCROLL, CY_SCROLL));
    const bool bFits = szMax.width() >= szMonitor.width() && szMax.height() >= szMonitor.height();
    const QSize sz = bFits ? szMax : viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, szMonitor.width() - sz.width()));
    horizontalScrollBar()->setPageStep(sz.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, szMonitor.height() - sz.height()));
    verticalScrollBar()->setPageStep(sz.height());
    verticalScrollBar()->setSingleStep(20);
}
