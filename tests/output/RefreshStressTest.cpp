// The refresh thread drops and re-enumerates the devices over and over while
// this thread writes levels and reads frames, as the desk and the monitor
// do. Run under ThreadSanitizer by the test command.
#include "OutputFixture.h"

#include "output/COutChan.h"

#include <atomic>
#include <thread>

TEST_F(OutputFixture, RefreshStressDropsWhileLevelsAreWritten)
{
    Bus().SetDeviceCount(2);
    COutChan chan;
    for (int a = 1; a <= 512; a += 3)
        chan.AddPatch(a);
    chan.AddPatch(600);

    std::atomic<bool> stop{false};
    std::atomic<int> cycles{0};
    std::thread refresh([&] {
        while (!stop) {
            DmxRefreshProc(0, 0, 0, 0, 0);  // enumerate
            DmxRefreshProc(0, 0, 0, 0, 0);  // transfer
            DmxRequestDrop();
            DmxRefreshProc(0, 0, 0, 0, 0);  // drop
            if (++cycles >= 1000)
                stop = true;
        }
    });
    BYTE out[513];
    BYTE in[513];
    int level = 0;
    int seen = 0;
    while (!stop) {
        chan.SetLevel(static_cast<BYTE>(++level));
        if (DmxCopyFrames(0, out, in))
            ++seen;
        seen += DmxDeviceCount() > 2 ? 1000000 : 0;  // never more than attached
    }
    refresh.join();
    EXPECT_LT(seen, 1000000);
    EXPECT_GE(cycles.load(), 1000);

    // After the last cycle: enumerate again; the frames carry the last level.
    const BYTE last = static_cast<BYTE>(level);
    DmxRefreshProc(0, 0, 0, 0, 0);
    ASSERT_EQ(DmxDeviceCount(), 2);
    EXPECT_EQ(OutSlot(0, 1), last);
    EXPECT_EQ(OutSlot(0, 511), last);
    EXPECT_EQ(OutSlot(1, 600 - 512), last);
    EXPECT_EQ(OutSlot(0, 2), 0);
    EXPECT_EQ(Bus().GetStats(0).opens, Bus().GetStats(0).closes + 1);
}
