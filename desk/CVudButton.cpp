/*
 * Links a row button to its lever and sets the button's start lamp state.
 */
#include "desk/CVudButton.h"

#include "desk/CCross1Fader.h"

int CVudButton::GetLeverIndex()
{
    return m_pLever ? m_pLever->GetIndex() : -1;
}

void CVudButton::SetLever(CCross1Fader* pLever)
{
    m_pLever = pLever;
}

void CVudButton::ResetState()
{
    m_nState = m_nNumber == 0 ? STATE_READY : STATE_OFF;
}
