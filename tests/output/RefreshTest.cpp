#include "OutputFixture.h"

#include "drmx/CDrMXConfig.h"
#include "output/COutChan.h"
#include "platform/MMTimer.h"

#include <string>

namespace {
struct TickScenario
{
    const char* name;
    int devices;
    std::vector<int> failing;  // loopback devices whose writes fail
    // After each tick: "<open devices>/<failed writes in a row of device 0>".
    std::vector<std::string> after;
};
}  // namespace

class RefreshTickTest : public OutputFixture
{
};

TEST_F(RefreshTickTest, ScenarioTable)
{
    const std::vector<TickScenario> scenarios = {
        {"no device: every tick looks, nothing transferred", 0, {}, {"0/0", "0/0", "0/0"}},
        {"found and opened in one tick, first transfer on the next", 1, {}, {"1/0", "1/0", "1/0"}},
        {"always failing: dropped on its 11th transfer, looked for again on the next tick",
         1,
         {0},
         {"1/0", "1/1", "1/2", "1/3", "1/4", "1/5", "1/6", "1/7", "1/8", "1/9", "1/10", "0/0", "1/0", "1/1"}},
        {"one failing beside one sending: the failing one counts on its own and is dropped alone",
         2,
         {0},
         {"2/0", "2/1", "2/2", "2/3", "2/4", "2/5", "2/6", "2/7", "2/8", "2/9", "2/10", "1/0", "2/0", "2/1"}},
    };
    for (const auto& sc : scenarios) {
        SCOPED_TRACE(sc.name);
        SetUp();
        Bus().SetDeviceCount(sc.devices);
        for (int f : sc.failing)
            Bus().SetWriteFault(f, true);
        for (size_t t = 0; t < sc.after.size(); ++t) {
            Tick();
            EXPECT_EQ(std::to_string(DmxDeviceCount()) + "/" + std::to_string(DmxFailCount(0)), sc.after[t])
                << "after tick " << t + 1;
        }
    }
}

// Several devices failing at different times: each is dropped at its own
// eleventh failure in a row, closed, and found again, while the healthy one
// is served on every tick and never closed.
TEST_F(RefreshTickTest, EachFailingDeviceIsDroppedAloneWhileTheOthersSend)
{
    Bus().SetDeviceCount(3);
    Bus().SetWriteFault(0, true);
    Tick();  // found and opened
    for (int i = 0; i < 5; ++i)
        Tick();
    Bus().SetWriteFault(2, true);  // starts failing 5 ticks later
    for (int i = 0; i < 6; ++i)
        Tick();
    // Device 0: 11 failures, dropped; device 2: 6 failures, still open.
    EXPECT_EQ(Bus().GetStats(0).closes, 1);
    EXPECT_EQ(Bus().GetStats(2).closes, 0);
    EXPECT_EQ(DmxFailCount(2), 6);
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(Bus().GetStats(2).closes, 1);  // its own eleventh
    EXPECT_EQ(Bus().GetStats(0).opens, 2);   // found again the tick after its drop
    EXPECT_EQ(Bus().GetStats(1).writes, 16);  // every tick but the first
    EXPECT_EQ(Bus().GetStats(1).failedWrites, 0);
    EXPECT_EQ(Bus().GetStats(1).closes, 0);
    EXPECT_EQ(Bus().GetStats(1).opens, 1);
}

// A device that is not there leaves a gap: the next device still carries
// the next universe's dimmers, and the missing one gets its own when it
// appears.
TEST_F(RefreshTickTest, AMissingDeviceLeavesAGapAndLaterUniversesStayInPlace)
{
    COutChan first;
    first.AddPatch(5);
    first.SetLevel(11);
    COutChan second;
    second.AddPatch(512 + 5);
    second.SetLevel(22);
    Bus().SetDeviceCount(2);
    Tick();
    Bus().SetDeviceCount(1);  // device 1 unplugged
    Bus().SetWriteFault(0, true);
    for (int i = 0; i < 11; ++i)
        Tick();
    ASSERT_EQ(DmxDeviceCount(), 0);
    Bus().SetWriteFault(0, false);
    Bus().SetDeviceCount(2);  // plugged back in
    Tick();
    Tick();
    EXPECT_EQ(Bus().LastOutput(0)[5], 11);
    EXPECT_EQ(Bus().LastOutput(1)[5], 22);

    // A refused string holds its universe too: the device after it carries
    // the second universe, and nothing carries the first.
    SetUp();
    EXPECT_EQ(CDrMXConfig::Apply({QStringLiteral("artnet://256.256.256.256/0"), QStringLiteral("loopback://1")}).size(), 1);
    first.SetLevel(33);
    second.SetLevel(44);
    Tick();
    Tick();
    EXPECT_EQ(DmxDeviceCount(), 1);
    EXPECT_FALSE(DmxCopyFrames(0, nullptr, nullptr));
    EXPECT_EQ(Bus().LastOutput(0)[5], 44);
    ASSERT_EQ(DmxStatusSnapshot().size(), 1);
    EXPECT_EQ(DmxStatusSnapshot()[0].nUniverse, 1);
}

TEST_F(RefreshTickTest, EachDeviceIsReadThenWrittenOncePerTick)
{
    Bus().SetDeviceCount(2);
    Bus().SetWriteFault(0, true);
    Tick();
    EXPECT_EQ(Bus().GetStats(0).ops, "");  // the tick that finds them transfers nothing
    EXPECT_EQ(Bus().GetStats(0).opens, 1);
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(Bus().GetStats(0).ops, "rwrwrwrwrw");
    EXPECT_EQ(Bus().GetStats(1).ops, "rwrwrwrwrw");
    EXPECT_EQ(Bus().GetStats(0).closes, 0);
}

// A read that fails leaves the input frame as the last good read left it.
TEST_F(RefreshTickTest, AFailedReadKeepsTheLastInput)
{
    CLoopbackBus::Frame input{};
    input[1] = 0x31;
    input[512] = 0x32;
    Bus().SetDeviceCount(1);
    Bus().SetInputFrame(0, input);
    Tick();
    Tick();
    BYTE in[513] = {};
    ASSERT_TRUE(DmxCopyFrames(0, nullptr, in));
    EXPECT_EQ(in[1], 0x31);
    Bus().SetReadFault(0, true);
    input[1] = 0x41;
    Bus().SetInputFrame(0, input);
    Tick();
    ASSERT_TRUE(DmxCopyFrames(0, nullptr, in));
    EXPECT_EQ(in[1], 0x31);
    EXPECT_EQ(in[512], 0x32);
    EXPECT_FALSE(DmxStatusSnapshot()[0].bInputArrives);
    Bus().SetReadFault(0, false);
    Tick();
    ASSERT_TRUE(DmxCopyFrames(0, nullptr, in));
    EXPECT_EQ(in[1], 0x41);
    EXPECT_TRUE(DmxStatusSnapshot()[0].bInputArrives);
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

// What the operator is told about each device, through the loopback fault
// switch: looking, live with frames counted, failing with the reason, and
// not found once it is gone; the last error stays after recovery.
TEST_F(RefreshTickTest, StatusFollowsEachDeviceOnItsOwn)
{
    using State = CDmxDeviceStatus::State;
    CDrMXConfig::Apply({QStringLiteral("loopback://2")});
    EXPECT_TRUE(DmxStatusSnapshot().isEmpty());  // nothing laid out before the first tick
    Tick();
    auto s = DmxStatusSnapshot();
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[1].strDevice, QStringLiteral("loopback://2"));
    EXPECT_EQ(s[1].strKind, QStringLiteral("loopback"));
    EXPECT_EQ(s[1].nUniverse, 1);
    EXPECT_EQ(s[0].state, State::Looking);
    EXPECT_EQ(s[0].nLastSuccessMs, -1);
    for (int i = 0; i < 3; ++i)
        Tick();
    s = DmxStatusSnapshot();
    EXPECT_EQ(s[0].state, State::Live);
    EXPECT_EQ(s[0].nFramesSent, 3u);
    EXPECT_GT(s[0].nLastSuccessMs, 0);
    EXPECT_TRUE(s[0].strReason.isEmpty());
    EXPECT_TRUE(s[0].strLastError.isEmpty());

    Bus().SetWriteFault(1, true);
    Tick();
    s = DmxStatusSnapshot();
    EXPECT_EQ(s[0].state, State::Live);
    EXPECT_EQ(s[1].state, State::Failing);
    EXPECT_EQ(s[1].strReason, CDmxPlace::ProblemText(DrMXProblem::SendFailed));
    EXPECT_EQ(s[1].nFramesSent, 3u);

    Bus().SetDeviceCount(1);  // device 1 unplugged: dropped, then not found
    Tick();
    EXPECT_EQ(DmxStatusSnapshot()[1].strReason, CDmxPlace::ProblemText(DrMXProblem::DeviceLost));
    for (int i = 0; i < 10; ++i)
        Tick();
    s = DmxStatusSnapshot();
    ASSERT_EQ(s.size(), 2);  // its place stays
    EXPECT_EQ(s[1].state, State::NotFound);
    // Missing because it was pulled out: the first, truer reason stays, in
    // the entry and in the tooltip's last error alike.
    EXPECT_EQ(s[1].strReason, CDmxPlace::ProblemText(DrMXProblem::DeviceLost));
    EXPECT_EQ(s[1].strLastError, CDmxPlace::ProblemText(DrMXProblem::DeviceLost));
    EXPECT_EQ(s[0].state, State::Live);
    EXPECT_EQ(s[0].nFramesSent, 15u);

    Bus().SetDeviceCount(2);
    Bus().SetWriteFault(1, false);
    Tick();
    Tick();
    s = DmxStatusSnapshot();
    EXPECT_EQ(s[1].state, State::Live);
    EXPECT_TRUE(s[1].strReason.isEmpty());
    EXPECT_EQ(s[1].strLastError, CDmxPlace::ProblemText(DrMXProblem::DeviceLost));
}
