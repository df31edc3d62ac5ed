// Knob placement, the absolute drag of a row fader and what it repaints.
#include "DeskFixture.h"
#include "desk/CVudFader.h"

#include <climits>

namespace {

class FaderTest : public DeskTest
{
protected:
    // Row fader of channel 5 in row 2.
    void SetUp() override
    {
        // Bitmap 132 gives a 28 by 16 knob centred on x 220, hence the columns 206 to 234 and the
        // ±8 rows expected below; the 144 matches the ±72 travel around 299 that the cases check.
        fader.SetGeometry(220, 299, 144, 40, 166);
        fader.SetView(&view);
        fader.SetChannel(5);
        fader.SetRow(&row);
        fader.SetKnobBitmap(132);
        fader.SetGrabbedKnobBitmap(3);
        row.SetNumber(2);
    }
    int KnobCentre()
    {
        CRect rc;
        fader.GetKnobRect(rc);
        // GetKnobRect returns window coordinates, so adding the scroll back gives the desk
        // position, which does not change with scrolling.
        return (rc.top + rc.bottom) / 2 + view.GetScrollPosition().y;
    }

    CRecordingDeskView view;
    CVud row;
    CVudFader fader;
};

TEST_F(FaderTest, KnobSizeComesFromTheBitmap)
{
    const struct
    {
        UINT id;
        int w, h;
    } sizes[] = {{3, 28, 16},  {132, 28, 16}, {142, 28, 16}, {143, 28, 16}, {134, 40, 48}, {137, 40, 48},
                 {138, 40, 48}, {141, 40, 48}, {135, 42, 52}, {136, 42, 52}, {139, 42, 52}, {140, 42, 52}};
    // A fresh CFader for each id keeps one bitmap's size from carrying over to the next.
    for (const auto& s : sizes) {
        CFader f;
        f.SetKnobBitmap(s.id);
        EXPECT_EQ(f.m_nKnobWidth, s.w) << s.id;
        EXPECT_EQ(f.m_nKnobHeight, s.h) << s.id;
    }
}

TEST_F(FaderTest, KnobRectNormalAndScrolled)
{
    struct Case
    {
        int level;
        int centreOffset;
    };
    // Level 128 sits on the centre, and higher levels move the knob up. Levels 0 and 1 share the
    // bottom place while 127 is one above centre, so neighbouring levels can land on the same row.
    const Case cases[] = {{0, 72}, {1, 72}, {127, 1}, {128, 0}, {255, -72}};
    for (const CPoint scroll : {CPoint(0, 0), CPoint(37, 120)}) {
        view.SetScrollPosition(scroll);
        for (const Case& c : cases) {
            fader.SetLevel(static_cast<BYTE>(c.level));
            CRect rc;
            // GetKnobRect hands back its own argument, so it can be used inside an expression.
            EXPECT_EQ(&fader.GetKnobRect(rc), &rc);
            const int cy = 299 + c.centreOffset;
            EXPECT_EQ(rc, CRect(206 - scroll.x, cy - 8 - scroll.y, 234 - scroll.x, cy + 8 - scroll.y))
                << c.level << " scrolled " << scroll.y;
        }
    }
}

TEST_F(FaderTest, ReversedLeverKnob)
{
    CCross1Fader lever;
    lever.SetIndex(1);
    lever.SetView(&view);
    lever.SetLeverGeometry(1139, 420, 250, 50, 600, 44);
    lever.SetKnobBitmap(138);
    // The knob of lever 1 sits 3 left of x 1139, at column 1136, and bitmap 138 is 40 by 48, hence
    // the ±20 and ±24.
    EXPECT_EQ(lever.GetKnobOffset(), -3);
    // This lever runs reversed, with level 0 at 125 above 420 and levels 254 and 255 on the same
    // bottom place.
    const struct
    {
        int level, centre;
    } cases[] = {{0, 420 - 125}, {1, 420 - 124}, {128, 420 + 1}, {254, 420 + 125}, {255, 420 + 125}};
    view.SetScrollPosition(CPoint(5, 9));
    for (const auto& c : cases) {
        lever.m_nLevel = static_cast<BYTE>(c.level);
        CRect rc;
        lever.GetKnobRect(rc);
        EXPECT_EQ(rc, CRect(1136 - 20 - 5, c.centre - 24 - 9, 1136 + 20 - 5, c.centre + 24 - 9)) << c.level;
    }
    // Lever 0 has its knob offset to the right and is not reversed.
    CCross1Fader a;
    a.SetIndex(0);
    a.SetLeverGeometry(1091, 420, 250, 50, 600, 44);
    EXPECT_EQ(a.GetKnobOffset(), 3);
    EXPECT_FALSE(a.IsReversed());
}

TEST_F(FaderTest, DragIsAbsoluteAndClamped)
{
    for (const CPoint scroll : {CPoint(0, 0), CPoint(0, 100)}) {
        view.SetScrollPosition(scroll);
        // The top end gives 255 and the bottom 0, anything beyond either end clamps, INT_MIN and
        // INT_MAX included, and one pixel above centre already gives 129.
        const int top = 299 - 72 - scroll.y;  // track ends in window coordinates
        const int bottom = 299 + 72 - scroll.y;
        const struct
        {
            int y, level;
        } cases[] = {{299 - scroll.y, 127}, {top, 255},      {top - 500, 255}, {bottom, 0},
                     {bottom + 1, 0},       {INT_MIN, 255}, {INT_MAX, 0},     {299 - scroll.y - 1, 129}};
        for (const auto& c : cases) {
            fader.DragTo(12345, c.y);  // x is ignored
            EXPECT_EQ(fader.GetLevel(), c.level) << c.y;
            EXPECT_EQ(fader.GetValueDisplay().GetLevel(), c.level);
        }
    }
    // Whatever a drag left behind, SetLevel alone decides where the knob goes.
    fader.DragTo(0, 299 - 100);
    fader.SetLevel(128);
    EXPECT_EQ(KnobCentre(), 299);
}

TEST_F(FaderTest, DragRepaintsTheUnionOfOldAndNewKnob)
{
    view.SetScrollPosition(CPoint(10, 20));
    fader.SetLevel(0);  // knob centre 371
    view.ClearInvalidations();
    fader.DragTo(0, 299 - 20);  // level 127, centre 300
    ASSERT_EQ(view.Invalidations().size(), 1u);
    // One rectangle spans the old knob at 371 and the new one at 300, from 300 - 8 to 371 + 8,
    // shifted by the scroll.
    EXPECT_EQ(view.Invalidations()[0].rect, CRect(206 - 10, 300 - 8 - 20, 234 - 10, 371 + 8 - 20));
    EXPECT_FALSE(view.Invalidations()[0].erase);
}

TEST_F(FaderTest, GrabTellsTheRowFirst)
{
    // Grabbing a fader that sits in a row also marks the row as grabbing; a fader without a row
    // still grabs.
    fader.SetGrabbed(true, 220, 300);
    EXPECT_TRUE(fader.IsGrabbed());
    EXPECT_TRUE(row.IsGrabbing());
    fader.SetGrabbed(false, 0, 0);
    EXPECT_FALSE(row.IsGrabbing());

    CVudFader loose;  // not yet in a row
    loose.SetGrabbed(true, 0, 0);
    EXPECT_TRUE(loose.IsGrabbed());
}

TEST_F(FaderTest, FaderWithoutTravelIgnoresDrags)
{
    // No geometry is set, so the fader has no travel, and a drag keeps the level at 40.
    CVudFader f;
    f.SetLevel(40);
    f.DragTo(0, 10);
    EXPECT_EQ(f.GetLevel(), 40);
}

}  // namespace
