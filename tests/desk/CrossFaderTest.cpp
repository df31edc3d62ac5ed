// Lever drags from the one shared anchor, linking and unlinking mid-drag,
// partner handling, row selection and the lamps and buttons it lights.
#include "DeskFixture.h"

#include <algorithm>

namespace {

class CrossFaderTest : public DeskTest
{
protected:
    CRect Knob(int k)
    {
        CRect rc;
        return rig.levers[k].GetKnobRect(rc);
    }
    bool Invalidated(const CRect& rc)
    {
        const auto& inv = rig.view.Invalidations();
        return std::any_of(inv.begin(), inv.end(), [&](const auto& i) { return i.rect == rc; });
    }
    CrossRig rig;
};

TEST_F(CrossFaderTest, StartsUnlinkedWithBothOffButtonsGreen)
{
    EXPECT_EQ(Knob(0), CRect(1074, 521, 1114, 569));  // 40 x 48 at (1094, 545)
    EXPECT_EQ(Knob(1), CRect(1116, 271, 1156, 319));  // reversed: 0 at the top
    EXPECT_FALSE(rig.cross.IsLinked());
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(rig.buttons[k][0].GetState(), 1);
        EXPECT_EQ(rig.buttons[k][1].GetState(), 0);
        EXPECT_EQ(rig.levers[k].GetSelectedRow(), 0);
        EXPECT_EQ(rig.buttons[k][2].GetLeverIndex(), k);
        EXPECT_EQ(rig.buttons[k][3].GetText(), QStringLiteral("3"));
    }
    EXPECT_EQ(rig.buttons[0][0].GetText(), QStringLiteral("OFF"));
    EXPECT_EQ(rig.levers[0].GetKnobBitmap(), 134u);
    EXPECT_EQ(rig.levers[1].GetGrabbedKnobBitmap(), 141u);
    EXPECT_TRUE(rig.view.Invalidations().empty());
}

TEST_F(CrossFaderTest, UnlinkedDragsAreRelative)
{
    // A up 50 pixels from 0; B (reversed) up 50 pixels from 255.
    rig.levers[1].m_nLevel = 255;
    rig.levers[0].SetGrabbed(true, 1094, 500);
    EXPECT_TRUE(rig.view.Invalidations().back().erase);  // grab repaints the knob with erasing
    rig.Move(500);  // the first move does not jump
    EXPECT_EQ(rig.A(), 0);
    const CRect before = Knob(0);
    rig.view.ClearInvalidations();
    rig.Move(450);
    EXPECT_EQ(rig.A(), 51);
    CRect expected;
    expected.UnionRect(before, Knob(0));
    EXPECT_TRUE(Invalidated(expected));
    EXPECT_EQ(rig.B(), 255);  // unlinked: B stays
    rig.Move(-1000);
    EXPECT_EQ(rig.A(), 255);
    rig.Release();

    rig.levers[1].SetGrabbed(true, 1136, 400);
    rig.Move(350);
    EXPECT_EQ(rig.B(), 204);
    rig.Move(10000);
    EXPECT_EQ(rig.B(), 255);
    EXPECT_EQ(rig.A(), 255);
    rig.Release();
    EXPECT_FALSE(rig.levers[1].IsGrabbed());
}

TEST_F(CrossFaderTest, LinkedLeversShareTheAnchor)
{
    rig.cross.SetLinked(true);
    EXPECT_EQ(rig.levers[0].GetKnobBitmap(), 135u);
    EXPECT_EQ(rig.levers[1].GetKnobBitmap(), 139u);
    EXPECT_EQ(rig.levers[1].m_nKnobWidth, 42);

    // A at 0, B at 255: up 250 pixels swaps them.
    rig.levers[1].m_nLevel = 255;
    rig.levers[0].SetGrabbed(true, 1094, 545);
    EXPECT_TRUE(rig.levers[1].IsFollowing());
    const int knobA = Knob(0).top, knobB = Knob(1).top;
    rig.Move(295);
    EXPECT_EQ(rig.A(), 255);
    EXPECT_EQ(rig.B(), 0);
    EXPECT_EQ(Knob(0).top, knobA - 250);  // both knobs moved up together
    EXPECT_EQ(Knob(1).top, knobB - 250);
    rig.Release();
    EXPECT_FALSE(rig.levers[1].IsFollowing());

    // A from 200, B from 0 (grabbing B this time): up 100, then back down 50.
    rig.levers[0].m_nLevel = 200;
    rig.levers[1].m_nLevel = 0;
    rig.levers[1].SetGrabbed(true, 1136, 400);
    EXPECT_TRUE(rig.levers[0].IsFollowing());
    rig.Move(300);
    EXPECT_EQ(rig.A(), 255);
    EXPECT_EQ(rig.B(), 0);
    rig.Move(350);
    EXPECT_EQ(rig.A(), 251);
    EXPECT_EQ(rig.B(), 0);
    rig.Release();
    EXPECT_FALSE(rig.levers[0].IsFollowing());
    EXPECT_FALSE(rig.levers[1].IsGrabbed());
}

TEST_F(CrossFaderTest, LinkingMidDragReanchorsAtThePointer)
{
    rig.levers[1].m_nLevel = 100;
    rig.levers[0].SetGrabbed(true, 1094, 500);
    rig.Move(400);  // A = 102
    EXPECT_EQ(rig.A(), 102);
    EXPECT_EQ(rig.B(), 100);

    rig.view.SetCursorClientPos(CPoint(1094, 400));
    const CRect smallA = Knob(0);
    rig.view.ClearInvalidations();
    rig.cross.SetLinked(true);  // F1 in the middle of the drag
    EXPECT_TRUE(rig.levers[1].IsFollowing());
    EXPECT_TRUE(Invalidated(Knob(0)));  // the larger knob covers the old one
    EXPECT_TRUE(Knob(0).left <= smallA.left && Knob(0).bottom >= smallA.bottom);
    CRect link;
    EXPECT_TRUE(Invalidated(rig.cross.GetLinkRect(link)));

    rig.Move(380);  // 20 up from the new anchor
    EXPECT_EQ(rig.A(), 102 + 20);
    EXPECT_EQ(rig.B(), 100 - 20);

    // Unlinking mid-drag: the follower stops where it is, A keeps going.
    rig.cross.SetLinked(false);
    EXPECT_FALSE(rig.levers[1].IsFollowing());
    EXPECT_TRUE(rig.levers[0].IsGrabbed());
    EXPECT_EQ(rig.levers[0].GetKnobBitmap(), 134u);
    rig.Move(370);
    EXPECT_EQ(rig.A(), 102 + 30);
    EXPECT_EQ(rig.B(), 80);
    rig.Release();
}

TEST_F(CrossFaderTest, LinkBarJoinsTheKnobCentres)
{
    rig.cross.SetLinked(true);
    rig.levers[0].m_nLevel = 0;  // centre 545
    rig.levers[1].m_nLevel = 0;  // reversed: centre 295
    CRect rc;
    EXPECT_EQ(rig.cross.GetLinkRect(rc), CRect(1114, 295, 1116, 545));
    rig.view.SetScrollPosition(CPoint(50, 60));  // logical coordinates whatever the scroll
    EXPECT_EQ(rig.cross.GetLinkRect(rc), CRect(1114, 295, 1116, 545));

    rig.view.ClearInvalidations();
    rig.cross.InvalidateLink(CRect(1114, 200, 1116, 300));
    ASSERT_EQ(rig.view.Invalidations().size(), 1u);
    EXPECT_EQ(rig.view.Invalidations()[0].rect, CRect(1114 - 50, 200 - 60, 1116 - 50, 545 - 60));
    EXPECT_FALSE(rig.view.Invalidations()[0].erase);
}

TEST_F(CrossFaderTest, PartnerHandlingOnlyOnChangeAndWhenLinked)
{
    rig.cross.SetLinked(true);
    rig.cross.SetLinked(true);  // no change, nothing happens
    rig.levers[0].SetGrabbed(true, 0, 300);
    rig.view.ClearInvalidations();
    rig.cross.OnLeverGrab(true, 0, 999);  // already held: the follower keeps its anchor
    EXPECT_TRUE(rig.view.Invalidations().empty());
    rig.Move(290);
    EXPECT_EQ(rig.A(), 10);
    rig.Release();

    rig.cross.SetLinked(false);
    rig.levers[0].SetGrabbed(true, 0, 300);
    EXPECT_FALSE(rig.levers[1].IsFollowing());
    rig.Release();
}

TEST_F(CrossFaderTest, RowSelectionLightsButtonsAndLamps)
{
    CCross1Fader& a = rig.levers[0];
    CCross1Fader& b = rig.levers[1];
    a.SelectRow(2);  // A at 0: ready
    EXPECT_EQ(a.GetSelectedRow(), 2);
    EXPECT_EQ(rig.buttons[0][2].GetState(), 1);
    EXPECT_EQ(rig.buttons[0][0].GetState(), 0);
    EXPECT_EQ(rig.lamps[2][0].GetState(), 1);
    EXPECT_EQ(rig.lamps[2][1].GetState(), 1);

    a.SetGrabbed(true, 0, 500);
    rig.Move(490);  // above 0: on stage
    EXPECT_GT(rig.A(), 0);
    EXPECT_EQ(rig.buttons[0][2].GetState(), 2);
    EXPECT_EQ(rig.lamps[2][0].GetState(), 2);
    rig.Release();

    b.SelectRow(2);  // B at 0 on the same row: amber
    EXPECT_EQ(rig.lamps[2][0].GetState(), 3);
    EXPECT_EQ(rig.buttons[0][2].GetState(), 2);
    EXPECT_EQ(rig.buttons[1][2].GetState(), 1);

    a.SelectRow(0);  // A to OFF: B still holds row 2 at 0
    EXPECT_EQ(rig.buttons[0][0].GetState(), 2);  // OFF lights red, the lever is up
    EXPECT_EQ(a.GetSelectedRow(), 0);
    EXPECT_EQ(rig.lamps[2][0].GetState(), 1);
    b.SelectRow(0);
    EXPECT_EQ(rig.lamps[2][0].GetState(), 0);
    EXPECT_EQ(rig.rows[0].GetLeverState(0), 0);  // the placeholder gets nothing

    // Back to 0: the lamp turns green again through the per-move SelectRow.
    a.SelectRow(1);
    a.SetGrabbed(true, 0, 400);
    rig.Move(1000);
    EXPECT_EQ(rig.A(), 0);
    EXPECT_EQ(rig.lamps[1][1].GetState(), 1);
    rig.Release();
}

TEST_F(CrossFaderTest, ResetStateAndUnsetLever)
{
    rig.buttons[0][0].SetState(0);
    rig.buttons[0][3].SetState(2);
    rig.view.ClearInvalidations();
    rig.buttons[0][0].ResetState();
    rig.buttons[0][3].ResetState();
    EXPECT_EQ(rig.buttons[0][0].GetState(), 1);
    EXPECT_EQ(rig.buttons[0][3].GetState(), 0);
    EXPECT_TRUE(rig.view.Invalidations().empty());

    CVudButton loose;
    EXPECT_EQ(loose.GetLeverIndex(), -1);
    CCross1Fader lonely;  // no buttons lit, none at all
    EXPECT_EQ(lonely.GetSelectedRow(), -1);
    lonely.SelectRow(2);
}

}  // namespace
