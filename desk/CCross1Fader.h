#pragma once
// One lever of the cross-fader (0 = A, 1 = B). Unlike a row fader it drags
// relatively: its level moves by the pointer's displacement from where the
// grab began, so the knob never jumps. Lever B is reversed (full at the
// bottom). Each lever has a column of row buttons, OFF, 1, 2, 3.
#include "desk/CFader.h"
#include "platform/CArray.h"

class CCrossFader;
class CVud;
class CVudButton;

class CCross1Fader : public CFader
{
public:
    void SetGrabbed(bool bGrabbed, int x, int y) override;
    void Draw(CDC* pDC) override;

    virtual void SelectRow(int nRow);
    virtual void DragTo(int x, int y);
    // The level a drag to pointer height y gives (clamped to 0..255).
    int LevelAt(int y) const;
    virtual int GetLampState();
    virtual void SetFollowing(bool bFollowing, int x, int y);
    virtual void SetIndex(int nIndex);
    virtual int GetIndex();
    virtual void SetCrossFader(CCrossFader* pCrossFader);
    virtual void AddButton(CVudButton* pButton);
    virtual void AddRow(CVud* pRow);
    virtual void SetLeverGeometry(int x, int y, int nTravel, int nWidth, int nHeight, int nKnobWidth);
    virtual bool IsFollowing();
    virtual int GetSelectedRow();

    int m_nIndex = 0;
    int m_nStartLevel = 0;
    // Pointer height (window coordinates) where the grab or the following
    // began. Linked, leader and follower start from the same height, so they
    // move by the same displacement; unlinked, each lever has its own hand.
    int m_nGrabY = 0;
    bool m_bFollowing = false;
    CArray<CVudButton*> m_aButtons;
    CArray<CVud*> m_aRows;
    CCrossFader* m_pCrossFader = nullptr;
};
