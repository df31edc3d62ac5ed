/*
 * Keeps each row's state toward levers A and B and drives both of its lamps from that pair of
 * states; SetNumber passes the row number on to the lamps as well.
 */
#include "desk/CVud.h"

#include "desk/CVudLamp.h"

void CVud::SetLeverState(int nState, int nLever)
{
    if (nLever != 0 && nLever != 1)
        return;
    if (nState < LEVER_NONE || nState > LEVER_LIVE)
        return;
    // An unchanged state returns before the lamps are touched.
    if (m_nNumber == 0 || m_nLeverStates[nLever] == nState)
        return;
    m_nLeverStates[nLever] = nState;
    const int nLamp = LampState(m_nLeverStates[0], m_nLeverStates[1]);
    for (CVudLamp* pLamp : m_pLamps) {
        if (pLamp)
            pLamp->SetState(nLamp);
    }
}

int CVud::LampState(int nStateA, int nStateB)
{
    // Ready on one lever and live on the other is the one mixed case; else
    // the higher of the two wins.
    if ((nStateA == LEVER_READY && nStateB == LEVER_LIVE) || (nStateA == LEVER_LIVE && nStateB == LEVER_READY))
        return CVudLamp::STATE_MIXED;
    // Example: A ready with B live gives the mixed state, A none with B live gives 2, and both
    // ready gives 1. The lever state value itself is passed on as the lamp state.
    return nStateA > nStateB ? nStateA : nStateB;
}

void CVud::SetGrabbing(bool bGrabbing)
{
    m_bGrabbing = bGrabbing;
}

bool CVud::IsGrabbing()
{
    return m_bGrabbing;
}

void CVud::SetNumber(int nNumber)
{
    m_nNumber = nNumber;
    for (CVudLamp* pLamp : m_pLamps) {
        if (pLamp)
            pLamp->SetNumber(nNumber);
    }
}

void CVud::SetLamp(int nSide, CVudLamp* pLamp)
{
    if (nSide == 0 || nSide == 1)
        m_pLamps[nSide] = pLamp;
}

int CVud::GetLeverState(int nLever)
{
    return nLever == 0 || nLever == 1 ? m_nLeverStates[nLever] : 0;
}

bool CVud::IsShowingValues()
{
    return m_bShowingValues;
}

void CVud::SetShowingValues(bool bShowing)
{
    m_bShowingValues = bShowing;
}
