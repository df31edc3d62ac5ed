#pragma once
// A channel fader of one preset row. The pointer height maps absolutely to
// the level; the level can be shown as a number on the knob.
#include "desk/CFader.h"
#include "desk/CLvDisp.h"

class CVud;

class CVudFader : public CFader
{
public:
    void SetGrabbed(bool bGrabbed, int x, int y) override;
    virtual void DrawValue(CDC* pDC);
    virtual void DragTo(int x, int y);
    // The level the pointer at height y (window coordinates) sets, clamped
    // to 0..255; a fader without travel keeps its level.
    int LevelAt(int y) const;
    void MoveTo(int nLevel) override;
    virtual void SetRow(CVud* pRow);
    virtual void SetChannel(int nChannel);
    virtual int GetChannel();
    virtual CVud* GetRow();

    // Show file only: no repaint and no notification.
    void SetLevel(BYTE nLevel);

    CLvDisp& GetValueDisplay() { return m_lvDisp; }

    CVud* m_pRow = nullptr;
    int m_nChannel = 0;
    CLvDisp m_lvDisp;
};
