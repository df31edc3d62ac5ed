// Lever states of a row and the colours of its lamps.
#include "DeskFixture.h"

namespace {

struct Row
{
    CRecordingDeskView view;
    CVud row;
    CVudLamp left, right;

    explicit Row(int number)
    {
        row.SetLamp(0, &left);
        row.SetLamp(1, &right);
        row.SetNumber(number);
        left.SetGeometry(20, 299, 20, 20);
        right.SetGeometry(1020, 299, 20, 20);
        left.SetView(&view);
        right.SetView(&view);
    }
};

TEST(RowLampTest, LampStateForEveryPairOfLeverStates)
{
    // rows: lever A state, columns: lever B state
    const int expected[3][3] = {{0, 1, 2}, {1, 1, 3}, {2, 3, 2}};
    for (int a = 0; a <= 2; ++a) {
        for (int b = 0; b <= 2; ++b) {
            Row r(2);
            r.row.SetLeverState(a, 0);
            r.row.SetLeverState(b, 1);
            EXPECT_EQ(r.left.GetState(), expected[a][b]) << a << " " << b;
            EXPECT_EQ(r.right.GetState(), expected[a][b]) << a << " " << b;
        }
    }
}

TEST(RowLampTest, SequenceGreenAmberRed)
{
    Row r(2);
    r.row.SetLeverState(1, 0);
    EXPECT_EQ(r.left.GetState(), CVudLamp::STATE_READY);
    r.row.SetLeverState(2, 1);
    EXPECT_EQ(r.left.GetState(), CVudLamp::STATE_MIXED);
    r.row.SetLeverState(0, 0);
    EXPECT_EQ(r.left.GetState(), CVudLamp::STATE_LIVE);
    EXPECT_EQ(r.right.GetState(), CVudLamp::STATE_LIVE);
    // Each change repainted both lamps once.
    ASSERT_EQ(r.view.Invalidations().size(), 6u);
    EXPECT_EQ(r.view.Invalidations()[0].rect, CRect(10, 289, 30, 309));
    EXPECT_EQ(r.view.Invalidations()[1].rect, CRect(1010, 289, 1030, 309));
    EXPECT_FALSE(r.view.Invalidations()[0].erase);
}

TEST(RowLampTest, IgnoredCallsChangeNothing)
{
    Row placeholder(0);
    placeholder.row.SetLeverState(2, 0);
    EXPECT_EQ(placeholder.row.GetLeverState(0), 0);
    EXPECT_EQ(placeholder.left.GetState(), 0);

    Row r(1);
    r.row.SetLeverState(1, 2);   // no lever 2
    r.row.SetLeverState(3, 0);   // no state 3
    r.row.SetLeverState(-1, 1);
    EXPECT_EQ(r.row.GetLeverState(0), 0);
    EXPECT_EQ(r.row.GetLeverState(1), 0);
    EXPECT_EQ(r.row.GetLeverState(7), 0);
    EXPECT_TRUE(r.view.Invalidations().empty());

    // The same state again does not repaint.
    r.row.SetLeverState(2, 0);
    r.view.ClearInvalidations();
    r.row.SetLeverState(2, 0);
    r.left.SetState(2);
    EXPECT_TRUE(r.view.Invalidations().empty());
    // A state without a colour is refused rather than drawn from nowhere.
    r.left.SetState(4);
    r.left.SetState(-1);
    EXPECT_EQ(r.left.GetState(), 2);
}

TEST(RowLampTest, CaptionsAndRectangles)
{
    CVudLamp lamp;
    const char* captions[] = {"OFF", "1", "2", "3"};
    for (int n = 0; n <= 3; ++n) {
        lamp.SetNumber(n);
        EXPECT_EQ(lamp.GetText(), QString::fromLatin1(captions[n]));
        EXPECT_EQ(lamp.GetNumber(), n);
    }
    // Odd sizes halve toward zero; the scroll position moves the window rectangle.
    CRecordingDeskView view;
    view.SetScrollPosition(CPoint(100, 50));
    lamp.SetView(&view);
    lamp.SetGeometry(1094, 200, 41, 39);
    CRect rc;
    EXPECT_EQ(lamp.GetRect(rc), CRect(1094 - 20 - 100, 200 - 19 - 50, 1094 + 20 - 100, 200 + 19 - 50));
}

TEST(RowLampTest, RowNumberReachesLampsAttachedBefore)
{
    CVud row;
    CVudLamp l, r;
    row.SetLamp(0, &l);
    row.SetLamp(1, &r);
    row.SetLamp(2, nullptr);  // no third side
    row.SetNumber(3);
    EXPECT_EQ(l.GetText(), QStringLiteral("3"));
    EXPECT_EQ(r.GetNumber(), 3);
}

}  // namespace
