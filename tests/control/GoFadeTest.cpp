#include "control/ControlFixture.h"

using namespace std::chrono_literals;

TEST(GoFadeTarget, LeverABelowHalfGoesUpOtherwiseDown)
{
    const struct { int a, toA, toB; } cases[] = {{0, 255, 0}, {127, 255, 0}, {128, 0, 255}, {255, 0, 255}};
    for (const auto& c : cases) {
        int toA = -1, toB = -1;
        CGoFade::Target(c.a, toA, toB);
        EXPECT_EQ(toA, c.toA) << c.a;
        EXPECT_EQ(toB, c.toB) << c.a;
    }
}

// A 3.0 s GO from the bottom takes the stage from lever B's row to lever
// A's, monotonically, with positions from elapsed time: a late step jumps
// ahead, it does not stretch the fade; it ends at 3.0 s exactly, not a step
// later. (The mix truncates each lever's share, so equal scenes may read
// one level low mid-fade; that is the desk's own arithmetic.)
TEST_F(ControlFixture, GoFromTheBottomRisesOnTheClockAndEndsOnTime)
{
    K().SelectRow(0, 1);
    K().SelectRow(1, 2);
    K().SetLever(1, 255);  // both knobs at the bottom: row 2 on stage
    K().SetFader(1, 1, 255);
    K().SetFader(1, 2, 200);
    K().SetFader(2, 2, 200);
    K().SetFader(2, 3, 90);
    ASSERT_EQ(K().GetChannelLevel(1), 0);
    ASSERT_EQ(K().GetChannelLevel(3), 90);
    m_changes.clear();

    K().Go();
    EXPECT_EQ(K().GetFadeState(), CGoFade::RUNNING);
    int lastA = 0, lastCh1 = 0;
    for (int ms = 10; ms < 3000; ms += ms == 1500 ? 700 : 10) {  // one step 700 ms late
        Advance(ms == 2200 ? 700ms : 10ms);
        const int a = K().GetLever(0);
        EXPECT_EQ(a, static_cast<int>(255LL * ms / 3000)) << ms;
        EXPECT_EQ(K().GetLever(1), 255 - a) << ms;
        EXPECT_GE(a, lastA);
        EXPECT_GE(K().GetChannelLevel(1), lastCh1) << ms;
        EXPECT_GE(K().GetChannelLevel(2), 199) << ms;
        EXPECT_EQ(K().GetFadeState(), CGoFade::RUNNING) << ms;
        lastA = a;
        lastCh1 = K().GetChannelLevel(1);
    }
    Advance(10ms);  // 3.000 s
    EXPECT_EQ(K().GetFadeState(), CGoFade::IDLE);
    EXPECT_EQ(K().GetLever(0), 255);
    EXPECT_EQ(K().GetLever(1), 0);
    EXPECT_EQ(K().GetChannelLevel(1), 255);
    EXPECT_EQ(K().GetChannelLevel(3), 0);
    EXPECT_EQ(Slot(1), 255);
    ASSERT_FALSE(m_changes.empty());
    EXPECT_EQ(m_changes.back().nKind, Change::FADE);
    EXPECT_EQ(m_changes.back().nIndex, CGoFade::IDLE);

    // The next GO goes back down; fade time 0 cuts.
    K().SetFadeTime(0);
    K().Go();
    EXPECT_EQ(K().GetFadeState(), CGoFade::IDLE);
    EXPECT_EQ(K().GetLever(0), 0);
    EXPECT_EQ(K().GetLever(1), 255);
}

TEST_F(ControlFixture, GoPausesAndResumesWithoutLosingTime)
{
    K().SetFadeTime(20);
    K().Go();
    Advance(500ms);
    EXPECT_EQ(K().GetLever(0), 63);
    K().Go();
    EXPECT_EQ(K().GetFadeState(), CGoFade::PAUSED);
    Advance(5000ms);
    EXPECT_EQ(K().GetLever(0), 63);
    K().Go();
    EXPECT_EQ(K().GetFadeState(), CGoFade::RUNNING);
    Advance(1000ms);
    EXPECT_EQ(K().GetLever(0), 191);
    EXPECT_EQ(K().GetFadePermille(), 750);
    Advance(500ms);
    EXPECT_EQ(K().GetFadeState(), CGoFade::IDLE);
    EXPECT_EQ(K().GetLever(0), 255);
}

// The hand wins: the pointer on either lever, or a lever moved through the
// layer, ends the fade where it stands, running or paused.
TEST_F(ControlFixture, GrabbingALeverStopsTheFade)
{
    for (int lever = 0; lever <= 1; ++lever) {
        K().SetLever(0, 0);
        K().SetLever(1, 255);
        K().Go();
        Advance(1000ms);
        const int a = K().GetLever(0);
        ASSERT_GT(a, 0);
        Press(KnobCentre(Lever(lever)));
        K().SyncFromDesk();
        EXPECT_EQ(K().GetFadeState(), CGoFade::IDLE) << lever;
        Advance(1000ms);
        EXPECT_EQ(K().GetLever(0), a) << lever;
        Release();
    }
    K().SetLever(0, 0);
    K().Go();
    Advance(1000ms);
    K().Go();  // paused
    K().StepLever(1, 1);
    EXPECT_EQ(K().GetFadeState(), CGoFade::IDLE);
    K().Go();  // a new fade, not a resume
    EXPECT_EQ(K().GetFadeState(), CGoFade::RUNNING);
    EXPECT_EQ(K().GetFadePermille(), 0);
}
