/*
 * Implements CDoctorMX over its DrMX handle. The constructor zeroes both frames, the two loaders
 * fill output slots 1 to 512, and write, read, problem and report pass m_hDevice to the library or
 * the registry.
 */
#include "output/CDoctorMX.h"

#include "drmx/CDrMXRegistry.h"
#include "output/DmxMaster.h"
#include "output/DoctorMXList.h"

CDoctorMX::CDoctorMX()
{
    for (int i = 0; i < DRMX_FRAME_SIZE; ++i) {
        m_byOutFrame[i].store(0, std::memory_order_relaxed);
        m_byInFrame[i].store(0, std::memory_order_relaxed);
    }
}

void CDoctorMX::LoadFrame(CArray<CDimmer*>& arrDimmers)
{
    const int base = m_nUniverse * 512;
    // Dimmer i goes to slot i minus base, so universe 1 maps dimmers 513 to 1024 onto slots 1 to
    // 512. Slot 0 is never written, and a null dimmer leaves its slot as it was.
    for (INT_PTR i = base + 1; i < arrDimmers.GetSize() && i - base <= 512; ++i) {
        CDimmer* pDimmer = arrDimmers[i];
        if (pDimmer)
            m_byOutFrame[i - base].store(pDimmer->m_nLevel, std::memory_order_relaxed);
    }
}

bool CDoctorMX::ReservedQuery(int)
{
    return false;
}

void CDoctorMX::ReservedSet(int, int)
{
}

int CDoctorMX::WriteFrame()
{
    return DrMX_Write(m_hDevice, m_byOutFrame, DRMX_FRAME_SIZE, 500);
}

int CDoctorMX::ReadFrame()
{
    return DrMX_Read(m_hDevice, m_byInFrame, DRMX_FRAME_SIZE, 10);
}

void CDoctorMX::LoadFrameFromLevels(int nDeviceIndex)
{
    // Slot s takes DmxOutputLevel of the recorded level of dimmer nDeviceIndex times 512 plus s;
    // with nDeviceIndex 1, slot 1 reads dimmer 513.
    for (int slot = 1; slot <= 512; ++slot)
        m_byOutFrame[slot].store(DmxOutputLevel(DmxRecordedLevel(nDeviceIndex * 512 + slot)),
                                 std::memory_order_relaxed);
}

DrMXProblem CDoctorMX::Problem() const
{
    return CDrMXRegistry::Instance().Problem(m_hDevice);
}

bool CDoctorMX::GetReport(CDrMXRegistry::Report& report) const
{
    return CDrMXRegistry::Instance().GetReport(m_hDevice, report);
}
