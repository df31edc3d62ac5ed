#include "OutputFixture.h"

#include "output/COutChan.h"
#include "platform/MMTimer.h"

#include <string>

namespace {
struct TickScenario
{
    const char* name;
    int devices;
    std::vector<int> failing;  // loopback devices whose writes fail
    // After each tick: "<devices in list>/<consecutive failures>".
    std::vector<std::string> after;
};
}  // namespace

class RefreshTickTest : public OutputFixture
{
};

TEST_F(RefreshTickTest, ScenarioTable)
{
    const std::vector<TickScenario> scenarios = {
        {"no device: every tick enumerates, nothing transferred", 0, {}, {"0/0", "0/0", "0/0"}},
        {"found and opened in one tick, first transfer on the next", 1, {}, {"1/0", "1/0", "1/0"}},
        {"always failing: dropped on its 11th transfer, enumerated again on the next tick",
         1,
         {0},
         {"1/0", "1/1", "1/2", "1/3", "1/4", "1/5", "1/6", "1/7", "1/8", "1/9", "1/10", "0/0", "1/0", "1/1"}},
        {"one failing, one succeeding: 1, 0, 1, 0, never dropped",
         2,
         {0},
         {"2/0", "2/0", "2/0", "2/0", "2/0", "2/0", "2/0", "2/0", "2/0", "2/0", "2/0", "2/0", "2/0", "2/0"}},
    };
    for (const auto& sc : scenarios) {
        SCOPED_TRACE(sc.name);
        SetUp();
        Bus().SetDeviceCount(sc.devices);
        for (int f : sc.failing)
            Bus().SetWriteFault(f, true);
        for (size_t t = 0; t < sc.after.size(); ++t) {
            Tick();
            EXPECT_EQ(std::to_string(DmxDeviceCount()) + "/" + std::to_string(g_nWriteFailCount), sc.after[t])
                << "after tick " << t + 1;
        }
    }
}

TEST_F(RefreshTickTest, TransfersCountAndFailuresAlternateWithTwoDevices)
{
    Bus().SetDeviceCount(2);
    Bus().SetWriteFault(0, true);
    Tick();
    EXPECT_EQ(Bus().GetStats(0).writes, 0);  // enumeration tick transfers nothing
    EXPECT_EQ(Bus().GetStats(0).opens, 1);
    for (int i = 0; i < 5; ++i)
        Tick();
    // Reads come before writes, one of each per device per tick.
    EXPECT_EQ(Bus().GetStats(0).reads, 5);
    EXPECT_EQ(Bus().GetStats(0).writes, 5);
    EXPECT_EQ(Bus().GetStats(1).writes, 5);
    EXPECT_EQ(Bus().GetStats(0).closes, 0);
}

TEST_F(RefreshTickTest, DroppedDevicesAreClosedBeforeTheyAreForgotten)
{
    Bus().SetDeviceCount(1);
    Bus().SetWriteFault(0, true);
    for (int i = 0; i < 12; ++i)
        Tick();
    EXPECT_EQ(DmxDeviceCount(), 0);
    EXPECT_EQ(Bus().GetStats(0).closes, 1);
    EXPECT_EQ(Bus().TotalOpen(), 0);
}

TEST_F(RefreshTickTest, BusyTickDoesNothing)
{
    Bus().SetDeviceCount(1);
    g_nRefreshBusy = 1;
    Tick();
    EXPECT_EQ(DmxDeviceCount(), 0);
    EXPECT_EQ(Bus().GetStats(0).opens, 0);
    EXPECT_EQ(g_nRefreshBusy.load(), 1);
    g_nRefreshBusy = 0;
}

TEST_F(RefreshTickTest, NewDevicesCarryTheCurrentLevelsAfterADrop)
{
    COutChan chan;
    chan.AddPatch(1);
    chan.AddPatch(7);
    chan.SetLevel(200);  // no device yet: only recorded
    Bus().SetDeviceCount(1);
    Tick();
    EXPECT_EQ(OutSlot(0, 7), 200) << "first enumeration";
    Tick();
    EXPECT_EQ(Bus().LastOutput(0)[1], 200);
    EXPECT_EQ(Bus().LastOutput(0)[7], 200);

    Bus().SetWriteFault(0, true);
    for (int i = 0; i < 11; ++i)
        Tick();
    ASSERT_EQ(DmxDeviceCount(), 0);
    chan.SetLevel(90);  // while no device is there
    Bus().SetWriteFault(0, false);
    Tick();
    ASSERT_EQ(DmxDeviceCount(), 1);
    EXPECT_EQ(OutSlot(0, 1), 90);
    EXPECT_EQ(OutSlot(0, 7), 90);
    EXPECT_EQ(OutSlot(0, 2), 0);
    EXPECT_EQ(OutSlot(0, 0), 0);  // start code
}

TEST_F(RefreshTickTest, RequestedDropReenumerates)
{
    Bus().SetDeviceCount(1);
    Tick();
    DmxRequestDrop();
    Tick();
    EXPECT_EQ(DmxDeviceCount(), 0);
    EXPECT_EQ(Bus().GetStats(0).closes, 1);
    Tick();
    EXPECT_EQ(DmxDeviceCount(), 1);
}

TEST_F(RefreshTickTest, ShutdownWithTheRealTimerClosesEveryDeviceOnce)
{
    Bus().SetDeviceCount(2);
    UINT nTimerID = DmxStartRefresh();
    ASSERT_NE(nTimerID, 0u);
    while (Bus().GetStats(1).writes < 3)
        Sleep(2);
    bool deskDeleted = false;
    DmxShutdown(nTimerID, [&] {
        deskDeleted = true;
        EXPECT_EQ(Bus().GetStats(0).closes, 0);  // the desk goes before the devices
    });
    EXPECT_TRUE(deskDeleted);
    EXPECT_EQ(nTimerID, 0u);
    EXPECT_EQ(DmxDeviceCount(), 0);
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(Bus().GetStats(d).opens, 1);
        EXPECT_EQ(Bus().GetStats(d).closes, 1);
    }
    const int writes = Bus().GetStats(0).writes;
    Tick();  // a late tick
    Tick();
    EXPECT_EQ(Bus().GetStats(0).writes, writes);
    EXPECT_EQ(Bus().GetStats(0).opens, 1);
    EXPECT_EQ(g_nRefreshBusy.load(), 1);
}
