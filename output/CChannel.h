/*
 * Holds a single byte level behind virtual getter and setter methods.
 */
#pragma once
#include "platform/CObject.h"
#include "platform/KalvoTypes.h"

class CChannel : public CObject
{
public:
    virtual void SetLevel(BYTE nLevel) { m_nLevel = nLevel; }
    virtual BYTE GetLevel() { return m_nLevel; }

protected:
    BYTE m_nLevel = 0;
};
