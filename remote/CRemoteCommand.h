#pragma once
// A change asked of the desk by a remote input: a control and its value.
// Levels are 0-255, a lever's row 0-3 (0 = OFF), link and blackout 0/1, GO 1
// (a press), the fade time in tenths of a second (0-999).
#include "remote/CRemoteControl.h"

struct CRemoteCommand
{
    CRemoteControl m_control;
    int m_nValue = 0;

    bool operator==(const CRemoteCommand& o) const { return m_control == o.m_control && m_nValue == o.m_nValue; }
};
