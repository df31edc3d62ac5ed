#pragma once
// A clean output state for each test: no device in the list, the refresh
// unblocked, loopback interfaces only, all levels 0.
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"

#include <gtest/gtest.h>

class OutputFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No timer runs between tests, so a refresh left blocked by a
        // shutdown can be unblocked before the list is emptied.
        DmxResetRefresh();
        UINT none = 0;
        DmxShutdown(none, {});
        DmxResetRefresh();
        DmxClearLevels();
        CLoopbackBus::Instance().Reset();
        CDrMXRegistry::Instance().SetBackends({std::make_shared<CLoopbackBackend>()});
    }
    void TearDown() override
    {
        DmxResetRefresh();
        UINT none = 0;
        DmxShutdown(none, {});
        DmxResetRefresh();
        CLoopbackBus::Instance().Reset();
    }
    static void Tick() { DmxRefreshProc(0, 0, 0, 0, 0); }
    static CLoopbackBus& Bus() { return CLoopbackBus::Instance(); }
    static BYTE OutSlot(int device, int slot)
    {
        BYTE out[513] = {};
        return DmxCopyFrames(device, out, nullptr) ? out[slot] : 0xEE;
    }
};
