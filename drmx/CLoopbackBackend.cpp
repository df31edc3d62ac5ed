/*
 * Connects the backend interface to the process-wide CLoopbackBus. Enumerate lists the bus's
 * current ids, and Open asks the bus to mark a device open and wraps its index in a
 * CLoopbackDevice. That device passes each write, read and quiet-time query to the bus by index,
 * and reports its close when destroyed.
 */
#include "drmx/CLoopbackBackend.h"

#include "drmx/CLoopbackBus.h"

namespace {
class CLoopbackDevice : public CDrMXDevice
{
public:
    explicit CLoopbackDevice(int index) : m_index(index) {}
    ~CLoopbackDevice() override { CLoopbackBus::Instance().CloseDevice(m_index); }
    bool Write(const std::uint8_t* frame, int nLength, int) override
    {
        if (CLoopbackBus::Instance().WriteDevice(m_index, frame, nLength)) {
            CountFrameOut();
            return true;
        }
        // A failed write is SendFailed while the index is still below the attached count, which
        // means a fault switch is set. It is DeviceLost once SetDeviceCount has shrunk the bus
        // below that index.
        SetProblem(m_index < CLoopbackBus::Instance().DeviceCount() ? DrMXProblem::SendFailed
                                                                     : DrMXProblem::DeviceLost);
        return false;
    }
    bool Read(std::uint8_t* frame, int nLength, int) override
    {
        return CLoopbackBus::Instance().ReadDevice(m_index, frame, nLength);
    }
    std::int64_t QuietForUs() const override { return CLoopbackBus::Instance().QuietUs(m_index); }

private:
    int m_index;
};
}  // namespace

std::vector<std::u16string> CLoopbackBackend::Enumerate()
{
    auto ids = CLoopbackBus::Instance().Ids();
    // NotFound only when no simulated device is attached at all.
    SetProblem(ids.empty() ? DrMXProblem::NotFound : DrMXProblem::None);
    return ids;
}

int CLoopbackBackend::Places() const
{
    return CLoopbackBus::Instance().DeviceCount();
}

std::unique_ptr<CDrMXDevice> CLoopbackBackend::Open(const std::u16string& id)
{
    int index = -1;
    if (!CLoopbackBus::Instance().OpenDevice(id, index)) {
        SetProblem(DrMXProblem::NotFound);
        return nullptr;
    }
    return std::make_unique<CLoopbackDevice>(index);
}
