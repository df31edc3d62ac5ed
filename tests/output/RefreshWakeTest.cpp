// A level change between ticks goes out at once, with no timer running at
// all: the only way it can reach the device is the send between ticks. It
// never runs while a tick holds the busy flag, and it never reads, looks for
// or drops a device.
#include "OutputFixture.h"

#include "output/CDmxWriteBatch.h"
#include "output/COutChan.h"
#include "output/DmxMaster.h"
#include "platform/MMTimer.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {
// Waits (bounded, so a fault fails instead of hanging) until the condition holds.
bool eventually(const std::function<bool()>& holds)
{
    for (int i = 0; i < 5000; ++i) {
        if (holds())
            return true;
        Sleep(1);
    }
    return holds();
}
}  // namespace

class RefreshWakeTest : public OutputFixture
{
protected:
    void SetUp() override
    {
        OutputFixture::SetUp();
        Bus().SetDeviceCount(2);
        Tick();  // both found and opened; no transfer yet
        ASSERT_EQ(DmxDeviceCount(), 2);
        ASSERT_TRUE(DmxStartWaker());
        m_chan.AddPatch(1);    // device 0, slot 1
        m_chan.AddPatch(514);  // device 1, slot 2
    }
    COutChan m_chan;
};

TEST_F(RefreshWakeTest, ChangesReachEveryDeviceWithoutATick)
{
    struct Step
    {
        const char* what;
        std::function<void(COutChan&)> change;
        BYTE slot;  // what both patched slots then carry
    };
    const Step steps[] = {
        {"a level", [](COutChan& c) { c.SetLevel(200); }, 200},
        {"another level", [](COutChan& c) { c.SetLevel(17); }, 17},
        {"the grand master", [](COutChan& c) { c.SetLevel(200), DmxSetMaster(128); }, 200 * 128 / 255},
        {"a blackout", [](COutChan&) { DmxSetBlackout(true); }, 0},
        {"the blackout ended", [](COutChan&) { DmxSetBlackout(false); }, 200 * 128 / 255},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(m_chan);
        EXPECT_TRUE(eventually([&] {
            return Bus().LastOutput(0)[1] == step.slot && Bus().LastOutput(1)[2] == step.slot;
        })) << int(Bus().LastOutput(0)[1]) << " / " << int(Bus().LastOutput(1)[2]);
    }
    // Writes only: the reads, the lookups and the drops belong to the tick.
    for (int d = 0; d < 2; ++d) {
        const auto stats = Bus().GetStats(d);
        EXPECT_EQ(stats.reads, 0);
        EXPECT_EQ(stats.opens, 1);
        EXPECT_GE(stats.writes, 1);
        EXPECT_EQ(stats.ops.find('r'), std::string::npos) << stats.ops;
    }
}

TEST_F(RefreshWakeTest, NothingIsSentWhileATickRunsAndTheTickThenCarriesIt)
{
    g_nRefreshBusy = 1;  // as if a tick were under way
    m_chan.SetLevel(90);
    Sleep(50);  // room for a wrong send between ticks to happen
    EXPECT_EQ(Bus().GetStats(0).writes, 0);
    EXPECT_EQ(Bus().GetStats(1).writes, 0);
    g_nRefreshBusy = 0;
    Tick();
    EXPECT_EQ(Bus().LastOutput(0)[1], 90);
    EXPECT_EQ(Bus().LastOutput(1)[2], 90);
}

// A lever move writes every channel: within a batch nothing is sent, and the
// batch's end sends one frame that carries all of them (nested batches wait
// for the outermost).
TEST_F(RefreshWakeTest, ABatchOfWritesGoesOutAsOneFrame)
{
    COutChan chans[24];
    for (int c = 0; c < 24; ++c)
        chans[c].AddPatch(c + 1);
    {
        const CDmxWriteBatch batch;
        for (int c = 0; c < 24; ++c) {
            const CDmxWriteBatch inner;
            chans[c].SetLevel(static_cast<BYTE>(10 + c));
            Sleep(1);  // room for a send that should not happen
        }
        Sleep(20);
        EXPECT_EQ(Bus().GetStats(0).writes, 0);
    }
    ASSERT_TRUE(eventually([] { return Bus().GetStats(0).writes >= 1; }));
    Sleep(20);
    EXPECT_EQ(Bus().GetStats(0).writes, 1);
    for (int c = 0; c < 24; ++c)
        EXPECT_EQ(Bus().LastOutput(0)[c + 1], 10 + c) << "slot " << c + 1;
}

// Ticks that drop and find the devices again, beside a stream of changes
// sent between them (ThreadSanitizer sees any overlap of the two). The
// devices end with the last level.
TEST_F(RefreshWakeTest, SendsBetweenTicksStayApartFromDropsAndLookups)
{
    std::atomic<bool> done{false};
    std::thread refresh([&] {
        for (int i = 0; i < 100; ++i) {
            DmxRefreshProc(0, 0, 0, 0, 0);
            DmxRequestDrop();
            DmxRefreshProc(0, 0, 0, 0, 0);
            DmxRefreshProc(0, 0, 0, 0, 0);
        }
        done = true;
    });
    int level = 0;
    while (!done) {
        m_chan.SetLevel(static_cast<BYTE>(++level % 256));
        if (level % 64 == 0)
            DmxSetMaster(static_cast<BYTE>((level / 64) % 2 ? 255 : 254));
    }
    refresh.join();
    DmxSetMaster(255);
    // A tick that finds a send between ticks under way passes, as the timer's
    // does (its next one comes 20 ms later), so the last ticks may have left
    // a drop to do, or the devices dropped, or opened and not yet sent to:
    // tick until both are open and carry the stream's last level. Then, once
    // any send already woken has ended, only the next level's own wake can
    // carry it.
    const auto both = [](BYTE b) { return Bus().LastOutput(0)[1] == b && Bus().LastOutput(1)[2] == b; };
    ASSERT_TRUE(eventually([&] {
        Tick();
        return !DmxDropRequested() && DmxDeviceCount() == 2 && both(static_cast<BYTE>(level % 256));
    }));
    Sleep(10);
    const BYTE last = level % 256 == 7 ? 8 : 7;
    m_chan.SetLevel(last);
    EXPECT_TRUE(eventually([&] { return both(last); }));
}
