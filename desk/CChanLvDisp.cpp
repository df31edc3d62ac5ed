#include "desk/CChanLvDisp.h"

#include "output/COutChan.h"
#include "platform/CDeskView.h"

void CChanLvDisp::SetLevel(BYTE nLevel)
{
    // No short cut for an unchanged level: the output and the screen are
    // refreshed every time, so a repatched dimmer gets its level too.
    m_nLevel = nLevel;
    if (m_pChannel)
        m_pChannel->SetLevel(nLevel);
    if (m_pView) {
        CRect rc = m_rect;
        const CPoint pt = m_pView->GetScrollPosition();
        rc.OffsetRect(-pt.x, -pt.y);
        m_pView->InvalidateRect(rc, false);
    }
}

void CChanLvDisp::SetChannel(COutChan* pChannel)
{
    m_pChannel = pChannel;
}
