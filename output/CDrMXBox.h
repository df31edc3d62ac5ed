#pragma once
// An output interface: one device's output and input frames and the calls
// that move them.
#include "output/CDimmer.h"
#include "platform/CArray.h"

#include <QString>

class CDrMXBox
{
public:
    virtual void LoadFrame(CArray<CDimmer*>& arrDimmers) = 0;
    virtual bool ReservedQuery(int nValue) = 0;
    virtual void ReservedSet(int nValue1, int nValue2) = 0;
    virtual void SetDeviceId(QString strDeviceId) = 0;
    virtual void SetHandle(std::uint32_t hDevice) = 0;
    virtual int WriteFrame() = 0;
    virtual int ReadFrame() = 0;

protected:
    ~CDrMXBox() = default;  // records are deleted as CDoctorMX
};
