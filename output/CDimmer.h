#pragma once
// One output address (one slot of a DMX frame) and the channel patched to it.
#include "platform/CObject.h"
#include "platform/KalvoTypes.h"

class CDimmer : public CObject
{
public:
    virtual void SetChannel(int nChannel) { m_nChannel = nChannel; }
    virtual void SetLevel(BYTE nLevel) { m_nLevel = nLevel; }
    virtual int GetChannel() { return m_nChannel; }

    BYTE m_nLevel = 0;
    int m_nChannel = 0;
};
