// What the elements paint, probed at the coordinates of the desk layout:
// tick rows, the slot, knob placement, lamp colours and exclusive edges.
// Text is not probed (fonts differ between machines), only its colours'
// rectangles where they are fixed.
#include "DeskFixture.h"
#include "desk/CChanLvDisp.h"
#include "desk/CChanModule.h"
#include "desk/CVudFader.h"

#include <QPainter>

namespace {

constexpr COLORREF kTick = RGB(127, 127, 127);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Channel 5's strip as the console sets it up.
struct StripRig
{
    CRecordingDeskView view;
    CVud rows[4];
    CVudFader faders[3];
    CChanLvDisp lvDisp;
    CChanModule strip;

    StripRig()
    {
        strip.SetRowCount(3);
        for (int r = 1; r <= 3; ++r) {
            rows[r].SetNumber(r);
            CVudFader& f = faders[r - 1];
            f.SetGeometry(220, 176 * (4 - r) - 53, 144, 40, 166);
            f.SetView(&view);
            f.SetChannel(5);
            f.SetRow(&rows[r]);
            f.SetKnobBitmap(132);
            f.SetGrabbedKnobBitmap(3);
            strip.SetFader(r, &f);
        }
        lvDisp.SetRect(203, 3, 237, 26);
        lvDisp.SetView(&view);
        lvDisp.SetBkColor(RGB(0, 0, 0));
        lvDisp.SetTextColor(RGB(127, 255, 0));
        lvDisp.SetFontSize(140);
        lvDisp.SetZeroText(QStringLiteral("--"));
        lvDisp.SetSmallFormat(QStringLiteral("0%d"));
        strip.SetLevelDisplay(&lvDisp);
    }
};

// The image of a knob bitmap appears unscaled with its top left at (x, y).
::testing::AssertionResult KnobAt(const Canvas& c, UINT id, int x, int y, int skipLeft = 0)
{
    CBitmap bm;
    if (!bm.LoadBitmap(id))
        return ::testing::AssertionFailure() << "no bitmap " << id;
    for (int j = 0; j < bm.Height(); ++j) {
        for (int i = skipLeft; i < bm.Width(); ++i) {
            const QRgb p = bm.GetImage().pixel(i, j);
            if (c.At(x + i, y + j) != RGB(qRed(p), qGreen(p), qBlue(p)))
                return ::testing::AssertionFailure() << "bitmap " << id << " differs at " << i << "," << j;
        }
    }
    if (c.At(x - 1, y + 1) == c.At(x, y + 1) && c.At(x + bm.Width(), y + 1) == c.At(x + bm.Width() - 1, y + 1))
        return ::testing::AssertionFailure() << "bitmap " << id << " not bounded at " << x;
    return ::testing::AssertionSuccess();
}

class DrawingTest : public DeskTest
{
};

TEST_F(DrawingTest, RowFaderTicksSlotAndKnob)
{
    CRecordingDeskView view;
    view.SetScrollPosition(CPoint(40, 100));  // painting is in desk coordinates whatever the scroll
    CVudFader f;
    f.SetGeometry(220, 475, 144, 40, 166);
    f.SetView(&view);
    f.SetKnobBitmap(132);
    f.SetGrabbedKnobBitmap(3);
    f.SetLevel(255);  // knob at the top, clear of the lower ticks
    Canvas c;
    c.Paint([&](CDC* dc) { f.Draw(dc); });

    // Ticks at 72, 57, 43, 28, 14, 0, -14, ... below and above the centre.
    const int offsets[] = {72, 57, 43, 28, 14, 0, -14, -28, -43, -57, -72};
    for (int i = 0; i <= 10; ++i) {
        const int ty = 475 + offsets[i];
        const bool major = i == 0 || i == 5 || i == 10;
        const int first = major ? ty - 1 : ty, last = major ? ty + 1 : ty;
        for (int yy = first; yy <= last; ++yy)
            EXPECT_EQ(c.At(200, yy), kTick) << "tick " << i << " row " << yy;
        EXPECT_EQ(c.At(200, first - 1), Canvas::kBack) << "tick " << i;
        EXPECT_EQ(c.At(200, last + 1), Canvas::kBack) << "tick " << i;
        EXPECT_EQ(c.At(199, ty), Canvas::kBack) << "tick " << i;
    }
    // Right edge exclusive (x + width/2 = 240), below the slot's end.
    EXPECT_EQ(c.At(239, 548), kTick);
    EXPECT_EQ(c.At(240, 548), Canvas::kBack);

    // Slot: 2 pixels at x 219-220, from 403 for 144 rows.
    EXPECT_EQ(c.At(219, 500), kBlack);
    EXPECT_EQ(c.At(220, 500), kBlack);
    EXPECT_EQ(c.At(218, 500), Canvas::kBack);
    EXPECT_EQ(c.At(221, 500), Canvas::kBack);
    EXPECT_EQ(c.At(219, 546), kBlack);
    EXPECT_EQ(c.At(219, 547), kTick);

    // Knob 28 x 16 centred at (220, 403).
    EXPECT_TRUE(KnobAt(c, 132, 206, 395));

    // Grabbed: the other image, same place.
    f.SetGrabbed(true, 0, 0);
    Canvas g;
    g.Paint([&](CDC* dc) { f.Draw(dc); });
    EXPECT_TRUE(KnobAt(g, 3, 206, 395));
}

TEST_F(DrawingTest, LeverTicksForTravel250)
{
    CrossRig rig;
    Canvas c;
    c.Paint([&](CDC* dc) { rig.levers[0].Draw(dc); });
    // Ticks every 25 pixels from 545 to 295, from x 1066 to 1116 (exclusive).
    for (int k = -5; k <= 5; ++k) {
        const int ty = 420 + 25 * k;
        EXPECT_EQ(c.At(1066, ty), kTick) << k;
        EXPECT_EQ(c.At(1065, ty), Canvas::kBack) << k;
        if (k != 5) {  // the bottom tick is under the knob at level 0
            EXPECT_EQ(c.At(1116, ty), Canvas::kBack) << k;
            EXPECT_EQ(c.At(1115, ty), kTick) << k;
        }
    }
    EXPECT_EQ(c.At(1066, 420 + 25 + 1), Canvas::kBack);
    // Slot at the knob centre line 1094: x 1093-1094.
    EXPECT_EQ(c.At(1093, 300), kBlack);
    EXPECT_EQ(c.At(1094, 300), kBlack);
    EXPECT_EQ(c.At(1095, 300), Canvas::kBack);
    // Knob 40 x 48 centred at (1094, 545).
    EXPECT_TRUE(KnobAt(c, 134, 1074, 521));
}

TEST_F(DrawingTest, CrossFaderLinkBarAndFollowerLook)
{
    CrossRig rig;
    rig.cross.SetLinked(true);
    rig.levers[0].SetGrabbed(true, 0, 500);  // B follows and is drawn as grabbed
    Canvas c;
    c.Paint([&](CDC* dc) { rig.cross.Draw(dc); });
    // Linked knobs 42 x 52: A centred (1094, 545), B (reversed, level 0) at (1136, 295).
    // Its leftmost column lies under the link bar.
    EXPECT_TRUE(KnobAt(c, 140, 1115, 269, 1));
    // The bar over x 1114-1115 from 295 to 544, drawn last.
    const COLORREF bar = RGB(191, 191, 191);
    for (int y : {295, 420, 544}) {
        EXPECT_EQ(c.At(1114, y), bar) << y;
        EXPECT_EQ(c.At(1115, y), bar) << y;
    }
    EXPECT_NE(c.At(1114, 545), bar);
    EXPECT_NE(c.At(1113, 430), bar);
    EXPECT_NE(c.At(1116, 430), bar);

    rig.levers[0].SetGrabbed(false, 0, 0);  // A lets go, B stops following
    rig.cross.SetLinked(false);
    Canvas u;
    u.Paint([&](CDC* dc) { rig.cross.Draw(dc); });
    EXPECT_TRUE(KnobAt(u, 138, 1116, 271));
    EXPECT_NE(u.At(1114, 420), bar);
}

TEST_F(DrawingTest, LampColoursAndEdges)
{
    const COLORREF colours[] = {RGB(127, 127, 127), RGB(0, 200, 0), RGB(255, 0, 0), RGB(255, 200, 0)};
    for (int state = 0; state < 4; ++state) {
        CVudLamp lamp;
        lamp.SetGeometry(20, 475, 20, 20);
        lamp.SetNumber(1);
        lamp.SetState(state);
        Canvas c;
        c.Paint([&](CDC* dc) { lamp.Draw(dc); });
        EXPECT_EQ(c.At(12, 467), colours[state]) << state;  // inside, away from the caption
        EXPECT_EQ(c.At(27, 482), colours[state]) << state;
        // The black frame, right and bottom exclusive; probed at the corners,
        // since the caption's cell may cover the middle of an edge.
        EXPECT_EQ(c.At(10, 466), kBlack);
        EXPECT_EQ(c.At(29, 466), kBlack);
        EXPECT_EQ(c.At(11, 465), kBlack);
        EXPECT_EQ(c.At(11, 484), kBlack);
        EXPECT_EQ(c.At(28, 484), kBlack);
        EXPECT_EQ(c.At(30, 466), Canvas::kBack);
        EXPECT_EQ(c.At(11, 485), Canvas::kBack);
        EXPECT_EQ(c.At(9, 466), Canvas::kBack);
        EXPECT_EQ(c.At(11, 464), Canvas::kBack);
    }
}

TEST_F(DrawingTest, StripCaptionsNumberBoxAndValues)
{
    StripRig s;
    s.faders[1].SetLevel(255);
    Canvas c;
    c.Paint([&](CDC* dc) { s.strip.Draw(dc); });

    // The number box under row 1: pen RGB(127,127,191), white inside, 200..239 x 564..581.
    const COLORREF frame = RGB(127, 127, 191);
    EXPECT_EQ(c.At(200, 564), frame);
    EXPECT_EQ(c.At(239, 570), frame);
    EXPECT_EQ(c.At(202, 581), frame);  // the number's cell may cover the middle
    EXPECT_EQ(c.At(202, 566), RGB(255, 255, 255));
    EXPECT_EQ(c.At(240, 570), Canvas::kBack);
    EXPECT_EQ(c.At(220, 582), Canvas::kBack);
    // Only the bottom row has one.
    EXPECT_EQ(c.At(200, 299 + 89), Canvas::kBack);

    // Knobs of the three rows at their levels: row 1 at 0, row 2 at 255, row 3 at 0.
    EXPECT_TRUE(KnobAt(c, 132, 206, 475 + 72 - 8));
    EXPECT_TRUE(KnobAt(c, 132, 206, 299 - 72 - 8));
    EXPECT_TRUE(KnobAt(c, 132, 206, 123 + 72 - 8));

    // The level display's text cell is black; showing values puts the value
    // display's black cell on the knob.
    s.rows[2].SetShowingValues(true);
    Canvas v;
    v.Paint([&](CDC* dc) { s.strip.Draw(dc); });
    int black = 0;
    for (int x = 206; x < 234; ++x)
        black += v.At(x, 227) == kBlack;
    EXPECT_GT(black, 0);
    EXPECT_FALSE(KnobAt(v, 132, 206, 299 - 72 - 8));
    EXPECT_TRUE(KnobAt(v, 132, 206, 475 + 72 - 8));  // row 1 does not show values
}

}  // namespace
