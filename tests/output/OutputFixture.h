#pragma once
// A clean output state for each test: no device in the list, the refresh
// unblocked, loopback interfaces only, all levels 0.
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"
#include "support/OutputReset.h"

#include <gtest/gtest.h>

class OutputFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetOutputForTest();
    }
    void TearDown() override
    {
        ResetOutputForTest();
    }
    static void Tick() { DmxRefreshProc(0, 0, 0, 0, 0); }
    static CLoopbackBus& Bus() { return CLoopbackBus::Instance(); }
    static BYTE OutSlot(int device, int slot)
    {
        BYTE out[513] = {};
        return DmxCopyFrames(device, out, nullptr) ? out[slot] : 0xEE;
    }
};
