#pragma once
// The cross-fader as a whole: the two levers, linked or not, the two
// percentage scales and the link bar. In linked mode grabbing one lever makes
// the other follow it.
#include "platform/CObject.h"
#include "platform/CRect.h"

class CCross1Fader;
class CDC;
class CDeskView;

class CCrossFader : public CObject
{
public:
    virtual void Draw(CDC* pDC);
    virtual void InvalidateLink(CRect rcOldLink);
    virtual void SetLinked(bool bLinked);
    virtual bool IsLinked();
    virtual void SetLever(int nIndex, CCross1Fader* pLever);
    virtual void OnLeverGrab(bool bGrabbed, int x, int y);
    virtual void SetView(CDeskView* pView);
    virtual CRect& GetLinkRect(CRect& rc);

    CCross1Fader* GetLever(int nIndex) const { return nIndex == 0 || nIndex == 1 ? m_pLevers[nIndex] : nullptr; }

    CDeskView* m_pView = nullptr;
    CCross1Fader* m_pLevers[2] = {nullptr, nullptr};
    bool m_bLinked = false;
    bool m_bLeverHeld = false;
};
