// Grand master and blackout changed on one thread while the refresh thread
// opens, sends and drops devices on another: every device that joins, and
// every slot after a change, carries level * master / 255 (0 in a blackout).
#include "drmx/CLoopbackBus.h"
#include "output/COutChan.h"
#include "output/DmxMaster.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"
#include "support/OutputReset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(MasterUnderRefresh, DevicesJoiningWhileTheMasterMovesCarryTheScaledLevels)
{
    ResetOutputForTest();
    CLoopbackBus::Instance().SetDeviceCount(2);
    COutChan chan;
    for (int a = 1; a <= 1024; a += 5)
        chan.AddPatch(a);

    std::atomic<bool> stop{false};
    std::atomic<int> cycles{0};
    std::thread refresh([&] {
        for (; !stop; ++cycles) {
            DmxRequestDrop();
            DmxRefreshProc(0, 0, 0, 0, 0);  // drop
            DmxRefreshProc(0, 0, 0, 0, 0);  // enumerate: loads the frames
            DmxRefreshProc(0, 0, 0, 0, 0);  // transfer
        }
    });
    for (int i = 0; cycles < 50; ++i) {
        chan.SetLevel(static_cast<BYTE>(i * 7));
        DmxSetMaster(static_cast<BYTE>(i * 13));
        DmxSetBlackout(i % 5 == 0);
    }
    stop = true;
    refresh.join();
    // The devices joined under some earlier master; the last change must
    // rewrite what they carry.
    ASSERT_EQ(DmxDeviceCount(), 2);
    chan.SetLevel(200);
    DmxSetBlackout(true);
    DmxSetMaster(100);
    DmxSetBlackout(false);
    DmxRefreshProc(0, 0, 0, 0, 0);
    const BYTE want = 200 * 100 / 255;
    for (int a = 1; a <= 1024; a += 5)
        ASSERT_EQ(CLoopbackBus::Instance().LastOutput((a - 1) / 512)[(a - 1) % 512 + 1], want) << a;
    EXPECT_EQ(CLoopbackBus::Instance().LastOutput(0)[2], 0);
    ResetOutputForTest();
}
