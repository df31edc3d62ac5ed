#pragma once
// One open DMX interface with its output frame (what the desk sends) and its
// input frame (what the interface last reported). Frame bytes are atomic: the
// user-interface thread writes slots while the refresh thread sends them.
#include "drmx/CDrMXRegistry.h"
#include "drmx/DrMXLib.h"
#include "drmx/DrMXProblem.h"
#include "output/CDrMXBox.h"

class CDoctorMX final : public CDrMXBox
{
public:
    CDoctorMX();

    void LoadFrame(CArray<CDimmer*>& arrDimmers) override;
    bool ReservedQuery(int nValue) override;
    void ReservedSet(int nValue1, int nValue2) override;
    void SetDeviceId(QString strDeviceId) override { m_strDeviceId = std::move(strDeviceId); }
    void SetHandle(std::uint32_t hDevice) override { m_hDevice = hDevice; }
    int WriteFrame() override;
    int ReadFrame() override;

    // Loads the output slots from the process-wide record of dimmer levels,
    // so a device that joins the list carries the current levels at once,
    // scaled by the grand master. The caller holds the list lock.
    void LoadFrameFromLevels(int nDeviceIndex);
    // Why the latest write failed.
    DrMXProblem Problem() const;
    // Frames out, rest and peer, as the device tells them; false when not open.
    bool GetReport(CDrMXRegistry::Report& report) const;

    QString m_strDeviceId;
    std::uint32_t m_hDevice = 0;
    int m_nUniverse = 0;
    DrMXSlot m_byOutFrame[DRMX_FRAME_SIZE];
    DrMXSlot m_byInFrame[DRMX_FRAME_SIZE];
};
