#pragma once
// A channel's level display at the top of the desk. Every level it is given
// also goes to the channel's output, so a mixed level reaches the dimmers here.
#include "desk/CLvDisp.h"

class COutChan;

class CChanLvDisp : public CLvDisp
{
public:
    void SetLevel(BYTE nLevel) override;
    virtual void SetChannel(COutChan* pChannel);

    COutChan* m_pChannel = nullptr;
};
