// Lever drags from the one shared anchor, linking and unlinking mid-drag,
// partner handling, row selection and the lamps and buttons it lights, on
// the console's own levers: pointer moves and releases go through the
// console, as they do in the program.
#include "ConsoleFixture.h"

#include <algorithm>

namespace {

class CrossFaderTest : public ConsoleFixture
{
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        m_view.m_rec.ClearInvalidations();
    }
    CRect Knob(int k)
    {
        CRect rc;
        return Lever(k)->GetKnobRect(rc);
    }
    bool Invalidated(const CRect& rc)
    {
        const auto& inv = m_view.m_rec.Invalidations();
        return std::any_of(inv.begin(), inv.end(), [&](const auto& i) { return i.rect == rc; });
    }
    // The pointer at height y over the levers; x plays no part in a drag.
    void MoveTo(int y) { C().OnMouseMove(MK_LBUTTON, 1115, y); }
    CVudButton& Button(int k, int i) { return *C().m_aButtons[4 * k + i]; }
    CVudLamp& Lamp(int r, int side) { return *C().m_aLamps[2 * (r - 1) + side]; }
    CCrossFader& Cross() { return *C().m_pCrossFader; }
    int A() { return Lever(0)->GetLevel(); }
    int B() { return Lever(1)->GetLevel(); }
};

TEST_F(CrossFaderTest, StartsUnlinkedWithBothOffButtonsGreen)
{
    EXPECT_EQ(Knob(0), CRect(1074, 521, 1114, 569));  // 40 x 48 at (1094, 545)
    EXPECT_EQ(Knob(1), CRect(1116, 271, 1156, 319));  // reversed: 0 at the top
    EXPECT_FALSE(Cross().IsLinked());
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(Button(k, 0).GetState(), 1);
        EXPECT_EQ(Button(k, 1).GetState(), 0);
        EXPECT_EQ(Lever(k)->GetSelectedRow(), 0);
        EXPECT_EQ(Button(k, 2).GetLeverIndex(), k);
        EXPECT_EQ(Button(k, 3).GetText(), QStringLiteral("3"));
    }
    EXPECT_EQ(Button(0, 0).GetText(), QStringLiteral("OFF"));
    EXPECT_EQ(Lever(0)->GetKnobBitmap(), 134u);
    EXPECT_EQ(Lever(1)->GetGrabbedKnobBitmap(), 141u);
    EXPECT_TRUE(m_view.m_rec.Invalidations().empty());
}

TEST_F(CrossFaderTest, UnlinkedDragsAreRelative)
{
    // A up 50 pixels from 0; B (reversed) up 50 pixels from 255.
    Lever(1)->m_nLevel = 255;
    Lever(0)->SetGrabbed(true, 1094, 500);
    EXPECT_TRUE(m_view.m_rec.Invalidations().back().erase);  // grab repaints the knob with erasing
    MoveTo(500);  // the first move does not jump
    EXPECT_EQ(A(), 0);
    const CRect before = Knob(0);
    m_view.m_rec.ClearInvalidations();
    MoveTo(450);
    EXPECT_EQ(A(), 51);
    CRect expected;
    expected.UnionRect(before, Knob(0));
    EXPECT_TRUE(Invalidated(expected));
    EXPECT_EQ(B(), 255);  // unlinked: B stays
    MoveTo(-1000);
    EXPECT_EQ(A(), 255);
    Release();

    Lever(1)->SetGrabbed(true, 1136, 400);
    MoveTo(350);
    EXPECT_EQ(B(), 204);
    MoveTo(10000);
    EXPECT_EQ(B(), 255);
    EXPECT_EQ(A(), 255);
    Release();
    EXPECT_FALSE(Lever(1)->IsGrabbed());
}

TEST_F(CrossFaderTest, LinkedLeversShareTheAnchor)
{
    Cross().SetLinked(true);
    EXPECT_EQ(Lever(0)->GetKnobBitmap(), 135u);
    EXPECT_EQ(Lever(1)->GetKnobBitmap(), 139u);
    EXPECT_EQ(Lever(1)->m_nKnobWidth, 42);

    // A at 0, B at 255: up 250 pixels swaps them.
    Lever(1)->m_nLevel = 255;
    Lever(0)->SetGrabbed(true, 1094, 545);
    EXPECT_TRUE(Lever(1)->IsFollowing());
    const int knobA = Knob(0).top, knobB = Knob(1).top;
    MoveTo(295);
    EXPECT_EQ(A(), 255);
    EXPECT_EQ(B(), 0);
    EXPECT_EQ(Knob(0).top, knobA - 250);  // both knobs moved up together
    EXPECT_EQ(Knob(1).top, knobB - 250);
    Release();
    EXPECT_FALSE(Lever(1)->IsFollowing());

    // A from 200, B from 0 (grabbing B this time): up 100, then back down 50.
    Lever(0)->m_nLevel = 200;
    Lever(1)->m_nLevel = 0;
    Lever(1)->SetGrabbed(true, 1136, 400);
    EXPECT_TRUE(Lever(0)->IsFollowing());
    MoveTo(300);
    EXPECT_EQ(A(), 255);
    EXPECT_EQ(B(), 0);
    MoveTo(350);
    EXPECT_EQ(A(), 251);
    EXPECT_EQ(B(), 0);
    Release();
    EXPECT_FALSE(Lever(0)->IsFollowing());
    EXPECT_FALSE(Lever(1)->IsGrabbed());
}

TEST_F(CrossFaderTest, LinkingMidDragReanchorsAtThePointer)
{
    Lever(1)->m_nLevel = 100;
    Lever(0)->SetGrabbed(true, 1094, 500);
    MoveTo(400);  // A = 102
    EXPECT_EQ(A(), 102);
    EXPECT_EQ(B(), 100);

    m_view.m_rec.SetCursorClientPos(CPoint(1094, 400));
    const CRect smallA = Knob(0);
    m_view.m_rec.ClearInvalidations();
    Cross().SetLinked(true);  // F1 in the middle of the drag
    EXPECT_TRUE(Lever(1)->IsFollowing());
    EXPECT_TRUE(Invalidated(Knob(0)));  // the larger knob covers the old one
    EXPECT_TRUE(Knob(0).left <= smallA.left && Knob(0).bottom >= smallA.bottom);
    CRect link;
    EXPECT_TRUE(Invalidated(Cross().GetLinkRect(link)));

    MoveTo(380);  // 20 up from the new anchor
    EXPECT_EQ(A(), 102 + 20);
    EXPECT_EQ(B(), 100 - 20);

    // Unlinking mid-drag: the follower stops where it is, A keeps going.
    Cross().SetLinked(false);
    EXPECT_FALSE(Lever(1)->IsFollowing());
    EXPECT_TRUE(Lever(0)->IsGrabbed());
    EXPECT_EQ(Lever(0)->GetKnobBitmap(), 134u);
    MoveTo(370);
    EXPECT_EQ(A(), 102 + 30);
    EXPECT_EQ(B(), 80);
    Release();
}

TEST_F(CrossFaderTest, LinkBarJoinsTheKnobCentres)
{
    Cross().SetLinked(true);
    Lever(0)->m_nLevel = 0;  // centre 545
    Lever(1)->m_nLevel = 0;  // reversed: centre 295
    CRect rc;
    EXPECT_EQ(Cross().GetLinkRect(rc), CRect(1114, 295, 1116, 545));
    m_view.m_rec.SetScrollPosition(CPoint(50, 60));  // logical coordinates whatever the scroll
    EXPECT_EQ(Cross().GetLinkRect(rc), CRect(1114, 295, 1116, 545));

    m_view.m_rec.ClearInvalidations();
    Cross().InvalidateLink(CRect(1114, 200, 1116, 300));
    ASSERT_EQ(m_view.m_rec.Invalidations().size(), 1u);
    EXPECT_EQ(m_view.m_rec.Invalidations()[0].rect, CRect(1114 - 50, 200 - 60, 1116 - 50, 545 - 60));
    EXPECT_FALSE(m_view.m_rec.Invalidations()[0].erase);
}

TEST_F(CrossFaderTest, PartnerHandlingOnlyOnChangeAndWhenLinked)
{
    Cross().SetLinked(true);
    Cross().SetLinked(true);  // no change, nothing happens
    Lever(0)->SetGrabbed(true, 0, 300);
    m_view.m_rec.ClearInvalidations();
    Cross().OnLeverGrab(true, 0, 999);  // already held: the follower keeps its anchor
    EXPECT_TRUE(m_view.m_rec.Invalidations().empty());
    MoveTo(290);
    EXPECT_EQ(A(), 10);
    Release();

    Cross().SetLinked(false);
    Lever(0)->SetGrabbed(true, 0, 300);
    EXPECT_FALSE(Lever(1)->IsFollowing());
    Release();
}

TEST_F(CrossFaderTest, RowSelectionLightsButtonsAndLamps)
{
    CCross1Fader& a = *Lever(0);
    CCross1Fader& b = *Lever(1);
    a.SelectRow(2);  // A at 0: ready
    EXPECT_EQ(a.GetSelectedRow(), 2);
    EXPECT_EQ(Button(0, 2).GetState(), 1);
    EXPECT_EQ(Button(0, 0).GetState(), 0);
    EXPECT_EQ(Lamp(2, 0).GetState(), 1);
    EXPECT_EQ(Lamp(2, 1).GetState(), 1);

    a.SetGrabbed(true, 0, 500);
    MoveTo(490);  // above 0: on stage
    EXPECT_GT(A(), 0);
    EXPECT_EQ(Button(0, 2).GetState(), 2);
    EXPECT_EQ(Lamp(2, 0).GetState(), 2);
    Release();

    b.SelectRow(2);  // B at 0 on the same row: amber
    EXPECT_EQ(Lamp(2, 0).GetState(), 3);
    EXPECT_EQ(Button(0, 2).GetState(), 2);
    EXPECT_EQ(Button(1, 2).GetState(), 1);

    a.SelectRow(0);  // A to OFF: B still holds row 2 at 0
    EXPECT_EQ(Button(0, 0).GetState(), 2);  // OFF lights red, the lever is up
    EXPECT_EQ(a.GetSelectedRow(), 0);
    EXPECT_EQ(Lamp(2, 0).GetState(), 1);
    b.SelectRow(0);
    EXPECT_EQ(Lamp(2, 0).GetState(), 0);
    EXPECT_EQ(C().m_aRows[0]->GetLeverState(0), 0);  // the placeholder gets nothing

    // Back to 0: the lamp turns green again through the per-move SelectRow.
    a.SelectRow(1);
    a.SetGrabbed(true, 0, 400);
    MoveTo(1000);
    EXPECT_EQ(A(), 0);
    EXPECT_EQ(Lamp(1, 1).GetState(), 1);
    Release();
}

TEST_F(CrossFaderTest, ResetStateAndUnsetLever)
{
    Button(0, 0).SetState(0);
    Button(0, 3).SetState(2);
    m_view.m_rec.ClearInvalidations();
    Button(0, 0).ResetState();
    Button(0, 3).ResetState();
    EXPECT_EQ(Button(0, 0).GetState(), 1);
    EXPECT_EQ(Button(0, 3).GetState(), 0);
    EXPECT_TRUE(m_view.m_rec.Invalidations().empty());

    CVudButton loose;
    EXPECT_EQ(loose.GetLeverIndex(), -1);
    CCross1Fader lonely;  // no buttons lit, none at all
    EXPECT_EQ(lonely.GetSelectedRow(), -1);
    lonely.SelectRow(2);
}

}  // namespace
