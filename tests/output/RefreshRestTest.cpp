// The refresh timer rests while no device needs a tick, and comes back for
// a change, a drop asked for, or input that is shown.
#include "OutputFixture.h"

#include "output/COutChan.h"
#include "platform/MMTimer.h"

#include <functional>
#include <string>

namespace {
using Clock = std::chrono::steady_clock;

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

class RefreshRestTest : public OutputFixture
{
};

// After two ticks (the first opens, the second transfers), with the quiet
// each device says it may have: whether the ticks may rest, and for how long.
TEST_F(RefreshRestTest, RestsOnlyWhileEveryDeviceMayGoWithoutAWrite)
{
    using std::chrono::milliseconds;
    struct Case
    {
        const char* name;
        std::vector<int> quietMs;  // one device each
        std::function<void()> then;
        bool rests;
        int forAtMostMs;
    };
    const std::vector<Case> cases = {
        {"every device keeps the line up by itself: the earliest one counts", {800, 300}, {}, true, 300},
        {"quiet for longer than the longest rest", {60000}, {}, true, DMX_MAX_REST_MS},
        {"nothing configured: only a new configuration would bring work", {}, {}, true, DMX_MAX_REST_MS},
        {"a device that wants every tick", {800, 0}, {}, false, 0},
        {"a failing device", {800, 800}, [] { Bus().SetWriteFault(1, true); Tick(); }, false, 0},
        {"a dropped device is looked for",
         {800},
         [] {
             Bus().SetWriteFault(0, true);
             for (int i = 0; i < CDmxPlace::DropAfterFailures; ++i)
                 Tick();
         },
         false, 0},
        {"a drop asked for", {800}, [] { DmxRequestDrop(); }, false, 0},
        {"the input is shown", {800}, [] { BYTE in[513]; DmxCopyFrames(0, nullptr, in); }, false, 0},
        {"the output alone is shown", {800}, [] { BYTE out[513]; DmxCopyFrames(0, out, nullptr); }, true, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Bus().SetDeviceCount(static_cast<int>(c.quietMs.size()));
        for (size_t k = 0; k < c.quietMs.size(); ++k)
            Bus().SetQuietUs(static_cast<int>(k), c.quietMs[k] * 1000LL);
        Tick();
        Tick();
        if (c.then)
            c.then();
        Clock::time_point until;
        const bool rests = DmxMayRest(until);
        EXPECT_EQ(rests, c.rests);
        if (rests && c.rests) {
            EXPECT_LE(until, Clock::now() + milliseconds(c.forAtMostMs));
        }
    }
}

// With the real timer: while both devices rest nothing reads them; a change
// brings the ticks back at once, and so does a drop asked for. The rests
// are made long enough that anything not woken would wait past every bound.
TEST_F(RefreshRestTest, TheTimerRestsUntilAChangeOrADropComes)
{
    DmxSetLongestRest(std::chrono::minutes(1));
    COutChan chan;
    chan.AddPatch(1);
    Bus().SetDeviceCount(2);
    Bus().SetQuietUs(0, 60'000'000);
    Bus().SetQuietUs(1, 60'000'000);
    UINT nTimer = DmxStartRefresh();
    ASSERT_NE(nTimer, 0u);
    ASSERT_TRUE(eventually([] { return Bus().GetStats(0).reads >= 1 && Bus().GetStats(1).reads >= 1; }));
    const int before = Bus().GetStats(0).reads;
    Sleep(200);  // ten deadlines
    EXPECT_LE(Bus().GetStats(0).reads - before, 1) << "read while resting";

    const int beforeChange = Bus().GetStats(0).reads;
    chan.SetLevel(42);
    EXPECT_TRUE(eventually([] { return Bus().LastOutput(0)[1] == 42; }));
    EXPECT_TRUE(eventually([&] { return Bus().GetStats(0).reads > beforeChange; })) << "no tick after a change";

    Sleep(200);  // resting again
    DmxRequestDrop();
    EXPECT_TRUE(eventually([] { return Bus().GetStats(0).closes == 1 && Bus().GetStats(1).closes == 1; }))
        << "the drop waited for the rest to end";
    DmxShutdown(nTimer, {});
}
