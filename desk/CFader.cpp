/*
 * Maps a level 0..255 onto a vertical travel centred at m_nY and draws the ticks, the slot and the
 * knob. GetKnobRect gives the knob's place in window coordinates. MoveKnob, used by MoveTo and by
 * drags, clamps the level and repaints the knob's old and new places. Until SetKnobBitmap is
 * called, the knob rectangle has zero size.
 */
#include "desk/CFader.h"

#include "platform/CDC.h"
#include "platform/CDeskView.h"

#include <algorithm>

namespace {
// Tick spacing is a tenth of the travel, which is rarely whole: each tick
// (k = -5 .. 5 from the centre) is placed on its own and truncated, so none
// drifts.
int tickY(int nY, int nTravel, int k)
{
    return nY + static_cast<int>(nTravel / 10.0 * k);
}
}  // namespace

CRect& CFader::GetKnobRect(CRect& rc)
{
    // Example with travel 255: level 0 puts the centre 127 below m_nY and level 255 puts it 128
    // above; reversed, level 0 sits 126 above and level 255 sits 129 below.
    const int nOffset = m_bReversed ? (m_nLevel + 1) * m_nTravel / 255 - m_nTravel / 2
                                    : m_nTravel / 2 - m_nLevel * m_nTravel / 255;
    const int nCentre = m_nY + nOffset;
    const int nKnobX = m_nX + m_nKnobOffset;
    rc.SetRect(nKnobX - m_nKnobWidth / 2, nCentre - m_nKnobHeight / 2, nKnobX + m_nKnobWidth / 2,
               nCentre + m_nKnobHeight / 2);
    if (m_pView) {
        const CPoint pt = m_pView->GetScrollPosition();
        rc.OffsetRect(-pt.x, -pt.y);
    }
    return rc;
}

void CFader::SetGeometry(int x, int y, int nTravel, int nWidth, int nHeight)
{
    m_nX = x;
    m_nY = y;
    m_nTravel = nTravel;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

void CFader::SetView(CDeskView* pView)
{
    m_pView = pView;
}

BYTE CFader::GetLevel()
{
    return m_nLevel;
}

bool CFader::IsGrabbed()
{
    return m_bGrabbed;
}

void CFader::SetGrabbed(bool bGrabbed, int /*x*/, int /*y*/)
{
    m_bGrabbed = bGrabbed;
}

void CFader::SetKnobBitmap(UINT nID)
{
    m_nKnobBitmap = nID;
    m_bmKnob = CBitmap();
    m_bmKnob.LoadBitmap(nID);
    // Only the rest image sets the knob size; the grabbed image is drawn into the same rectangle.
    m_nKnobWidth = m_bmKnob.Width();
    m_nKnobHeight = m_bmKnob.Height();
}

void CFader::SetGrabbedKnobBitmap(UINT nID)
{
    m_nGrabbedKnobBitmap = nID;
    m_bmGrabbedKnob = CBitmap();
    m_bmGrabbedKnob.LoadBitmap(nID);
}

void CFader::Draw(CDC* pDC)
{
    DrawFader(pDC, m_bGrabbed);
}

void CFader::MoveTo(int nLevel)
{
    MoveKnob(nLevel);
}

void CFader::DrawFader(CDC* pDC, bool bGrabbedLook)
{
    // Everything below draws within the ticks, the track or the knob: a
    // fader none of whose rectangles needs drawing is passed over whole.
    CRect rc;
    GetKnobRect(rc);
    // Shifting back by the scroll gives desk coordinates, the same ones as the ticks and the track
    // built from m_nX and m_nY.
    if (m_pView)
        rc.OffsetRect(m_pView->GetScrollPosition());
    const int nTickA = tickY(m_nY, m_nTravel, -5);
    const int nTickB = tickY(m_nY, m_nTravel, 5);
    const CRect rcTicks(m_nX - m_nWidth / 2, std::min(nTickA, nTickB) - 1, m_nX + m_nWidth / 2,
                        std::max(nTickA, nTickB) + 2);
    const CRect rcTrack(m_nX + m_nKnobOffset - 1, m_nY - m_nTravel / 2, m_nX + m_nKnobOffset + 1,
                        m_nY - m_nTravel / 2 + m_nTravel);
    CRect rcAll;
    rcAll.UnionRect(rcTicks, rcTrack);
    rcAll.UnionRect(rcAll, rc);
    if (!pDC->RectVisible(rcAll))
        return;

    CPen pen(PS_SOLID, 1, RGB(127, 127, 127));
    CBrush brush(RGB(127, 127, 127));
    CPen* pOldPen = pDC->SelectObject(&pen);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    for (int i = 0; i <= 10; ++i) {
        const int ty = tickY(m_nY, m_nTravel, 5 - i);
        // The two end ticks and the centre tick are three pixels high and the rest one pixel; i =
        // 0 is the bottom tick.
        if (i == 0 || i == 5 || i == 10)
            pDC->Rectangle(m_nX - m_nWidth / 2, ty - 1, m_nX + m_nWidth / 2, ty + 2);
        else
            pDC->Rectangle(m_nX - m_nWidth / 2, ty, m_nX + m_nWidth / 2, ty + 1);
    }
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);

    pDC->FillSolidRect(m_nX + m_nKnobOffset - 1, m_nY - m_nTravel / 2, 2, m_nTravel, RGB(0, 0, 0));

    const CBitmap& bm = bGrabbedLook ? m_bmGrabbedKnob : m_bmKnob;
    pDC->BitBlt(rc.left, rc.top, rc.Width(), rc.Height(), bm, 0, 0);
}

void CFader::Invalidate(const CRect& rc, bool bErase)
{
    if (m_pView)
        m_pView->InvalidateRect(rc, bErase);
}

int CFader::ScrollY() const
{
    return m_pView ? m_pView->GetScrollPosition().y : 0;
}

void CFader::MoveKnob(long long nLevel)
{
    // Example: a request of 300 stores 255, and one of -20 stores 0.
    if (nLevel < 0)
        nLevel = 0;
    if (nLevel > 255)
        nLevel = 255;
    CRect rcBefore;
    GetKnobRect(rcBefore);
    m_nLevel = static_cast<BYTE>(nLevel);
    CRect rcAfter;
    GetKnobRect(rcAfter);
    CRect rc;
    // Repainting the union without erase covers both the vacated and the new knob place in one
    // invalidation.
    rc.UnionRect(rcBefore, rcAfter);
    Invalidate(rc, false);
}
