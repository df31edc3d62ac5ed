#pragma once
// The backend of "loopback://" devices: the simulated interfaces of CLoopbackBus.
#include "drmx/CDrMXBackend.h"

class CLoopbackBackend : public CDrMXBackend
{
public:
    std::vector<std::u16string> Enumerate() override;
    std::unique_ptr<CDrMXDevice> Open(const std::u16string& id) override;
    const char* KindName() const override { return "loopback"; }
    // One place for each simulated interface attached now.
    int Places() const override;
    bool LooksUpQuickly() const override { return true; }
};
