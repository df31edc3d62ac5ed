#include "desk/CVudFader.h"

#include "desk/CVud.h"
#include "platform/CDeskView.h"

#include <algorithm>

void CVudFader::SetGrabbed(bool bGrabbed, int x, int y)
{
    // The row learns first, so a sweep can pick up its other faders.
    if (m_pRow)
        m_pRow->SetGrabbing(bGrabbed);
    CFader::SetGrabbed(bGrabbed, x, y);
}

void CVudFader::DrawValue(CDC* pDC)
{
    CRect rc;
    GetKnobRect(rc);
    if (m_pView)
        rc.OffsetRect(m_pView->GetScrollPosition());
    m_lvDisp.SetRect(rc.left, rc.top, rc.right, rc.bottom);
    m_lvDisp.Draw(pDC);
}

void CVudFader::DragTo(int /*x*/, int y)
{
    // A fader without travel has no scale to map the pointer onto.
    if (m_nTravel <= 0)
        return;
    MoveKnob(LevelAt(y));
    m_lvDisp.SetLevel(m_nLevel);
}

int CVudFader::LevelAt(int y) const
{
    if (m_nTravel <= 0)
        return m_nLevel;
    // 64 bits: a pointer far outside the window must clamp, not overflow.
    const long long nLevel = (static_cast<long long>(m_nTravel / 2) + m_nY - ScrollY() - y) * 255 / m_nTravel;
    return static_cast<int>(std::clamp<long long>(nLevel, 0, 255));
}

void CVudFader::MoveTo(int nLevel)
{
    CFader::MoveTo(nLevel);
    m_lvDisp.SetLevel(m_nLevel);
}

void CVudFader::SetRow(CVud* pRow)
{
    m_pRow = pRow;
}

void CVudFader::SetChannel(int nChannel)
{
    m_nChannel = nChannel;
}

int CVudFader::GetChannel()
{
    return m_nChannel;
}

CVud* CVudFader::GetRow()
{
    return m_pRow;
}

void CVudFader::SetLevel(BYTE nLevel)
{
    m_nLevel = nLevel;
    m_lvDisp.SetLevel(nLevel);
}
