#pragma once
// A row button of a lever: a lamp whose number is the row it assigns to its
// lever (0 = OFF).
#include "desk/CVudLamp.h"

class CCross1Fader;

class CVudButton : public CVudLamp
{
public:
    // The index of its lever (0 = A, 1 = B); -1 before a lever is set.
    virtual int GetLeverIndex();
    virtual void SetLever(CCross1Fader* pLever);
    // Start state: the OFF button lit green, the others grey; no repaint.
    virtual void ResetState();

    CCross1Fader* GetLever() const { return m_pLever; }

    CCross1Fader* m_pLever = nullptr;
};
