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
        return CLoopbackBus::Instance().WriteDevice(m_index, frame, nLength);
    }
    bool Read(std::uint8_t* frame, int nLength, int) override
    {
        return CLoopbackBus::Instance().ReadDevice(m_index, frame, nLength);
    }

private:
    int m_index;
};
}  // namespace

std::vector<std::u16string> CLoopbackBackend::Enumerate()
{
    return CLoopbackBus::Instance().Ids();
}

std::unique_ptr<CDrMXDevice> CLoopbackBackend::Open(const std::u16string& id)
{
    int index = -1;
    if (!CLoopbackBus::Instance().OpenDevice(id, index))
        return nullptr;
    return std::make_unique<CLoopbackDevice>(index);
}
