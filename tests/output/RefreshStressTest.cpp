// The refresh thread drops and finds the devices over and over while this
// thread writes levels and reads frames, as the desk and the monitor do. Run
// under ThreadSanitizer by the test command. What it guards: the list never
// holds more devices than are attached, every slot ends with the last level
// written to it, and each device is closed once for every open but the last.
#include "OutputFixture.h"

#include "output/COutChan.h"

#include <atomic>
#include <thread>

TEST_F(OutputFixture, RefreshStressDropsWhileLevelsAreWritten)
{
    constexpr int kCycles = 200;
    Bus().SetDeviceCount(2);
    COutChan chan;
    for (int a = 1; a <= 512; a += 3)
        chan.AddPatch(a);
    chan.AddPatch(600);

    std::atomic<bool> done{false};
    std::thread refresh([&] {
        for (int i = 0; i < kCycles; ++i) {
            DmxRefreshProc(0, 0, 0, 0, 0);  // find and open
            DmxRefreshProc(0, 0, 0, 0, 0);  // transfer
            DmxRequestDrop();
            DmxRefreshProc(0, 0, 0, 0, 0);  // drop
        }
        done = true;
    });
    BYTE out[513];
    BYTE in[513];
    int level = 0;
    int tooMany = 0;
    int copies = 0;
    while (!done) {
        chan.SetLevel(static_cast<BYTE>(++level % 256));
        copies += DmxCopyFrames(0, out, in) ? 1 : 0;
        tooMany += DmxDeviceCount() > 2 ? 1 : 0;
    }
    refresh.join();
    EXPECT_EQ(tooMany, 0);

    // One more look: both devices carry the last level on every patched slot.
    const BYTE last = static_cast<BYTE>(level % 256);
    DmxRefreshProc(0, 0, 0, 0, 0);
    ASSERT_EQ(DmxDeviceCount(), 2);
    BYTE frame0[513];
    ASSERT_TRUE(DmxCopyFrames(0, frame0, nullptr));
    for (int slot = 1; slot <= 512; ++slot)
        ASSERT_EQ(frame0[slot], (slot - 1) % 3 == 0 ? last : 0) << "slot " << slot;
    EXPECT_EQ(OutSlot(1, 600 - 512), last);
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(Bus().GetStats(d).opens, kCycles + 1);
        EXPECT_EQ(Bus().GetStats(d).closes, kCycles);
    }
}
