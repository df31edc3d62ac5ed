/*
 * A grab records the knob's present level and the pointer height; DragTo then turns the pointer's
 * displacement into a level through LevelAt and moves the knob. Each grab and release is passed on
 * to the cross-fader so it can make the partner lever follow. SelectRow lights the chosen row's
 * button and passes this lever's state to the rows' lamps.
 */
#include "desk/CCross1Fader.h"

#include "desk/CCrossFader.h"
#include "desk/CVud.h"
#include "desk/CVudButton.h"

#include <algorithm>

void CCross1Fader::SetGrabbed(bool bGrabbed, int x, int y)
{
    m_bGrabbed = bGrabbed;
    if (bGrabbed) {
        // Taken on every grab, a re-grab in mid-drag included, so the drag restarts from the
        // present level without a jump.
        m_nStartLevel = m_nLevel;
        m_nGrabY = y;
    }
    CRect rc;
    Invalidate(GetKnobRect(rc), true);
    if (m_pCrossFader)
        m_pCrossFader->OnLeverGrab(bGrabbed, x, y);
}

void CCross1Fader::Draw(CDC* pDC)
{
    DrawFader(pDC, m_bGrabbed || m_bFollowing);
}

void CCross1Fader::SelectRow(int nRow)
{
    // 1 while the lever is at 0, 2 while it is above 0; every row and button other than nRow gets
    // 0 for this lever.
    const int nLamp = GetLampState();
    const INT_PTR nRows = m_aRows.GetSize();
    const INT_PTR nButtons = m_aButtons.GetSize();
    for (INT_PTR i = 0; i < nRows; ++i) {
        const int nState = i == nRow ? nLamp : 0;
        // Row 0 stands for OFF and holds no lever state; its button still lights.
        if (i > 0 && m_aRows[i])
            m_aRows[i]->SetLeverState(nState, m_nIndex);
        if (i < nButtons && m_aButtons[i])
            m_aButtons[i]->SetState(nState);
    }
}

void CCross1Fader::DragTo(int /*x*/, int y)
{
    if (m_nTravel <= 0)
        return;
    MoveKnob(LevelAt(y));
}

int CCross1Fader::LevelAt(int y) const
{
    if (m_nTravel <= 0)
        return m_nLevel;
    // 64 bits: a pointer far outside the window must clamp, not overflow.
    long long nDelta = (static_cast<long long>(y) - m_nGrabY) * 255 / m_nTravel;
    if (m_bReversed)
        nDelta = -nDelta;
    return static_cast<int>(std::clamp<long long>(m_nStartLevel - nDelta, 0, 255));
}

int CCross1Fader::GetLampState()
{
    return m_nLevel == 0 ? 1 : 2;
}

void CCross1Fader::SetFollowing(bool bFollowing, int /*x*/, int y)
{
    m_bFollowing = bFollowing;
    if (bFollowing) {
        m_nStartLevel = m_nLevel;
        m_nGrabY = y;
    }
    CRect rc;
    Invalidate(GetKnobRect(rc), true);
}

void CCross1Fader::SetIndex(int nIndex)
{
    m_nIndex = nIndex;
    if (nIndex == 1)
        m_bReversed = true;
}

int CCross1Fader::GetIndex()
{
    return m_nIndex;
}

void CCross1Fader::SetCrossFader(CCrossFader* pCrossFader)
{
    m_pCrossFader = pCrossFader;
}

void CCross1Fader::AddButton(CVudButton* pButton)
{
    m_aButtons.Add(pButton);
}

void CCross1Fader::AddRow(CVud* pRow)
{
    m_aRows.Add(pRow);
}

void CCross1Fader::SetLeverGeometry(int x, int y, int nTravel, int nWidth, int nHeight, int nKnobWidth)
{
    SetGeometry(x, y, nTravel, nWidth, nHeight);
    // The knob sits towards the partner lever, so the two knobs meet in the middle.
    m_nKnobOffset = nWidth / 2 - nKnobWidth / 2;
    if (m_nIndex == 1)
        m_nKnobOffset = -m_nKnobOffset;
}

bool CCross1Fader::IsFollowing()
{
    return m_bFollowing;
}

int CCross1Fader::GetSelectedRow()
{
    const INT_PTR n = m_aButtons.GetSize();
    // The first lit button is taken as the selected row; -1 when no button is lit.
    for (INT_PTR i = 0; i < n; ++i) {
        if (m_aButtons[i] && m_aButtons[i]->GetState() > 0)
            return static_cast<int>(i);
    }
    return -1;
}
