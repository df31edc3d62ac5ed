#pragma once
// A preset row: its standing toward the two levers, which lights its lamps,
// and the pointer flags of a sweep and of showing values on the knobs.
// Row 0 is the OFF placeholder and never changes.
#include "platform/CObject.h"

class CVudLamp;

class CVud : public CObject
{
public:
    // Lever state: not assigned, assigned with the lever at 0, assigned with it above 0.
    enum { LEVER_NONE = 0, LEVER_READY = 1, LEVER_LIVE = 2 };

    virtual void SetLeverState(int nState, int nLever);
    virtual void SetGrabbing(bool bGrabbing);
    virtual bool IsGrabbing();
    virtual void SetNumber(int nNumber);
    virtual void SetLamp(int nSide, CVudLamp* pLamp);
    virtual int GetLeverState(int nLever);
    virtual bool IsShowingValues();
    virtual void SetShowingValues(bool bShowing);

    // Lamp state for the states of lever A and lever B.
    static int LampState(int nStateA, int nStateB);

    CVudLamp* GetLamp(int nSide) const { return nSide == 0 || nSide == 1 ? m_pLamps[nSide] : nullptr; }
    int GetNumber() const { return m_nNumber; }

    int m_nNumber = 0;
    int m_nLeverStates[2] = {0, 0};
    CVudLamp* m_pLamps[2] = {nullptr, nullptr};
    bool m_bGrabbing = false;
    bool m_bShowingValues = false;
};
