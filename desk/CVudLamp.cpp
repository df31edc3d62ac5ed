/*
 * Each lamp stores its centre, size, state and text. SetState repaints only the lamp's own
 * rectangle, and only when the state really changes. Draw fills that rectangle with the state's
 * colour and centres the text on it. GetRect shifts the same rectangle by the view's scroll
 * position, so invalidation uses view coordinates while Draw uses the stored geometry.
 */
#include "desk/CVudLamp.h"

#include "platform/CDC.h"
#include "platform/CDeskView.h"
#include "platform/CGdiObjects.h"

void CVudLamp::SetView(CDeskView* pView)
{
    m_pView = pView;
}

void CVudLamp::SetState(int nState)
{
    // The state picks one of the four colours; anything else has no colour.
    if (nState < 0 || nState >= STATE_COUNT)
        return;
    // An unchanged state skips the repaint.
    if (nState == m_nState)
        return;
    m_nState = nState;
    if (m_pView) {
        CRect rc;
        m_pView->InvalidateRect(GetRect(rc), false);
    }
}

int CVudLamp::GetState()
{
    return m_nState;
}

void CVudLamp::SetText(const QString& strText)
{
    m_strText = strText;
}

void CVudLamp::Draw(CDC* pDC)
{
    // SetState keeps m_nState in 0..3, the range this colour array indexes.
    const COLORREF cr = m_crColors[m_nState];
    // Halving truncates, so odd sizes lose a pixel: width 5 at x 10 gives 8..12.
    const CRect rc(m_nX - m_nWidth / 2, m_nY - m_nHeight / 2, m_nX + m_nWidth / 2, m_nY + m_nHeight / 2);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush brush(cr);
    CPen* pOldPen = pDC->SelectObject(&pen);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    pDC->Rectangle(rc);
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);

    CFont font;
    font.CreatePointFont(120, QString());
    CFont* pOldFont = pDC->SelectObject(&font);
    pDC->SetTextColor(RGB(0, 0, 0));
    pDC->SetBkColor(cr);
    pDC->DrawText(m_strText, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SelectObject(pOldFont);
}

int CVudLamp::GetNumber()
{
    return m_nNumber;
}

void CVudLamp::SetNumber(int nNumber)
{
    m_nNumber = nNumber;
    // Zero shows as OFF; any other number, negatives included, shows as its decimal digits.
    m_strText = nNumber == 0 ? QStringLiteral("OFF") : QString::number(nNumber);
}

void CVudLamp::SetGeometry(int x, int y, int nWidth, int nHeight)
{
    m_nX = x;
    m_nY = y;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

CRect& CVudLamp::GetRect(CRect& rc)
{
    rc.SetRect(m_nX - m_nWidth / 2, m_nY - m_nHeight / 2, m_nX + m_nWidth / 2, m_nY + m_nHeight / 2);
    if (m_pView) {
        const CPoint pt = m_pView->GetScrollPosition();
        rc.OffsetRect(-pt.x, -pt.y);
    }
    return rc;
}
