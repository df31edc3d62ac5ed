#pragma once
// A console channel as the output sees it: its level goes into the output
// slot of every dimmer patched to it.
#include "output/CChannel.h"
#include "platform/CArray.h"

#include <QString>

class COutChan : public CChannel
{
public:
    void SetLevel(BYTE nLevel) override;
    virtual int AddPatch(int nDimmer);
    virtual int RemovePatch(int nDimmer);
    virtual CArray<int>& GetPatch(CArray<int>& arrPatch);
    virtual void SetName(QString strName) { m_strName = std::move(strName); }
    virtual QString GetName() { return m_strName; }

    CArray<int> m_arrPatch;
    QString m_strName;
};
