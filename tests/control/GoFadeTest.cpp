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

// GO's rule in one table. Row r lights channel r alone. A fade from each
// start, caught by hand at several points (or not at all, or with the hand
// taking the levers on to the end itself), then GO, which must finish the
// cross-fade it was doing: the scene it was bringing up comes up, never the
// other row, whatever lever A's height. Only levers that already stand at
// the destination make GO reverse. The button's row says so beforehand.
TEST_F(ControlFixture, GoAfterAHandStopFinishesTheCrossFadeItWasDoing)
{
    for (int r = 1; r <= 3; ++r)
        K().SetFader(r, r, 255);
    enum EStop { CAUGHT, NOT_CAUGHT, HAND_TO_END };
    const struct { int a, b; } rows[] = {{1, 2}, {3, 1}, {2, 0}};
    const struct { int a, b; } starts[] = {{0, 255}, {255, 0}, {100, 255}, {200, 60}, {0, 0}};
    const struct { EStop stop; int ms; } stops[] = {
        {CAUGHT, 0}, {CAUGHT, 300}, {CAUGHT, 1500}, {CAUGHT, 2176}, {CAUGHT, 2990}, {NOT_CAUGHT, 3000},
        {HAND_TO_END, 1200}};
    for (const auto& rw : rows) {
        for (const auto& st : starts) {
            for (const auto& sp : stops) {
                const std::string what = "rows " + std::to_string(rw.a) + "/" + std::to_string(rw.b) + " from " +
                                         std::to_string(st.a) + "/" + std::to_string(st.b) + " stop " +
                                         std::to_string(sp.stop) + "@" + std::to_string(sp.ms);
                K().SetFadeTime(0);
                K().SetLever(0, st.a);
                K().SetLever(1, st.b);
                K().Go();  // a finished cut: nothing left over from the case before
                K().SetLever(0, st.a);
                K().SetLever(1, st.b);
                K().SelectRow(0, rw.a);
                K().SelectRow(1, rw.b);
                K().SetFadeTime(30);
                const bool bUp = st.a < 128;
                const int toA = bUp ? 255 : 0, toB = bUp ? 0 : 255;
                const int upRow = bUp ? rw.a : rw.b, downRow = bUp ? rw.b : rw.a;
                EXPECT_EQ(K().GetGoRow(), upRow) << what;

                K().Go();
                Advance(std::chrono::milliseconds(sp.ms));
                if (sp.stop != NOT_CAUGHT) {
                    Press(KnobCentre(Lever(0)));
                    Release();
                    ASSERT_EQ(K().GetFadeState(), CGoFade::IDLE) << what;
                }
                if (sp.stop == HAND_TO_END) {
                    K().SetLever(0, toA);
                    K().SetLever(1, toB);
                }
                const bool bArrived = K().GetLever(0) == toA && K().GetLever(1) == toB;
                ASSERT_EQ(bArrived, sp.stop != CAUGHT) << what;
                // The next GO: on to the same destination, or back once there.
                const int nextA = bArrived ? 255 - toA : toA, nextB = bArrived ? 255 - toB : toB;
                const int nextRow = bArrived ? downRow : upRow;
                int gA = -1, gB = -1;
                K().GetGoTarget(gA, gB);
                EXPECT_EQ(gA, nextA) << what;
                EXPECT_EQ(gB, nextB) << what;
                EXPECT_EQ(K().GetGoRow(), nextRow) << what;

                K().Go();
                Advance(3000ms);
                ASSERT_EQ(K().GetFadeState(), CGoFade::IDLE) << what;
                EXPECT_EQ(K().GetLever(0), nextA) << what;
                EXPECT_EQ(K().GetLever(1), nextB) << what;
                for (int c = 1; c <= 3; ++c)
                    EXPECT_EQ(K().GetChannelLevel(c), c == nextRow ? 255 : 0) << what << " channel " << c;
                // Arrived: the GO after reverses.
                K().GetGoTarget(gA, gB);
                EXPECT_EQ(gA, 255 - nextA) << what;
            }
        }
    }
}

// GO while the pointer holds a lever is refused, visibly, and stays refused
// until the lever is let go; nothing starts at the release.
TEST_F(ControlFixture, GoWhileALeverIsHeldIsRefusedUntilItIsLetGo)
{
    K().SetLever(1, 255);
    for (int lever = 0; lever <= 1; ++lever) {
        Press(KnobCentre(Lever(lever)));
        m_changes.clear();
        K().Go();
        EXPECT_TRUE(K().IsGoRefused()) << lever;
        EXPECT_EQ(K().GetFadeState(), CGoFade::IDLE) << lever;
        ASSERT_EQ(Count(Change::FADE), 1) << lever;
        K().Go();  // pressed again while still held: said once
        EXPECT_EQ(Count(Change::FADE), 1) << lever;
        Advance(1000ms);
        EXPECT_EQ(K().GetLever(0), 0) << lever;
        Release();
        EXPECT_FALSE(K().IsGoRefused()) << lever;
        EXPECT_EQ(Count(Change::FADE), 2) << lever;
        Advance(1000ms);
        EXPECT_EQ(K().GetFadeState(), CGoFade::IDLE) << lever;
        EXPECT_EQ(K().GetLever(0), 0) << lever;
    }
    // A running fade caught by hand, GO while still holding: refused, not resumed.
    K().Go();
    Advance(1000ms);
    Press(KnobCentre(Lever(0)));
    K().Go();
    EXPECT_TRUE(K().IsGoRefused());
    EXPECT_EQ(K().GetFadeState(), CGoFade::IDLE);
    Release();
    K().Go();
    EXPECT_EQ(K().GetFadeState(), CGoFade::RUNNING);
}
