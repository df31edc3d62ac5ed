// Fingers on the real console view, through a touch screen as Qt delivers
// it: each finger takes its own knob and keeps it until lifted, the mouse
// plays alongside, and the mix follows every move. At 100 %, 150 % and
// fitted into a window smaller than the desk.
#include "app/CKalvoCFView.h"
#include "console/CVudConsole.h"
#include "console/DeskModel.h"
#include "control/CDeskControl.h"
#include "desk/CCross1Fader.h"
#include "desk/CVud.h"
#include "desk/CVudFader.h"
#include "desk/CVudLamp.h"
#include "output/DmxRefresh.h"
#include "res/KalvoResources.h"
#include "show/CKalvoCFDoc.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPointingDevice>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>

namespace {

class Touch : public ::testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite()
    {
        s_pHome = new QTemporaryDir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, s_pHome->path());
        s_pScreen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    }
    static void TearDownTestSuite()
    {
        delete s_pHome;
        s_pHome = nullptr;
    }
    void SetUp() override
    {
        KalvoInitResources();
        DmxResetRefresh();
        m_pView = std::make_unique<CKalvoCFView>(&m_doc);
        m_pView->SetZoomPercent(GetParam());
        // The whole desk in the window at 100 % and 150 %; fitted, a window
        // that draws it smaller.
        const QSize szDesk(CKalvoCFView::ViewWidth(), CKalvoCFView::kDeskHeight);
        m_pView->resize(GetParam() == CKalvoCFView::kZoomFit ? QSize(900, 450) : szDesk * GetParam() / 100);
        m_pView->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pView.get()));
        ASSERT_EQ(m_pView->horizontalScrollBar()->maximum(), 0);
        ASSERT_EQ(m_pView->verticalScrollBar()->maximum(), 0);
        if (GetParam() == CKalvoCFView::kZoomFit) {
            ASSERT_LT(m_pView->GetZoom(), 0.7);
        }
    }
    void TearDown() override
    {
        m_pView.reset();
        DmxResetRefresh();
    }

    CVudConsole& C() { return *m_pView->GetConsole(); }
    CDeskControl& K() { return *m_pView->GetControl(); }
    QWidget* Vp() { return m_pView->viewport(); }
    CVudFader* Fader(int r, int c) { return C().m_aFaders[24 * (r - 1) + (c - 1)]; }
    CCross1Fader* Lever(int k) { return C().m_aLevers[k]; }
    // A desk point in window pixels at the view's zoom.
    QPoint Window(CPoint ptDesk) const
    {
        const qreal z = m_pView->GetZoom();
        return QPoint(static_cast<int>(std::ceil(ptDesk.x * z)), static_cast<int>(std::ceil(ptDesk.y * z)));
    }
    QPoint Knob(CFader* pFader)
    {
        CRect rc;
        return Window(pFader->GetKnobRect(rc).CenterPoint());
    }
    QPoint Centre(CVudLamp* pLamp)
    {
        CRect rc;
        return Window(pLamp->GetRect(rc).CenterPoint());
    }
    // Window pixels to desk units, as far as the desk can tell them apart.
    int Desk(int nPixels) const { return static_cast<int>(std::lround(nPixels / m_pView->GetZoom())); }
    QTest::QTouchEventWidgetSequence Fingers() { return QTest::touchEvent(Vp(), s_pScreen); }
    // What the channel gets from the faders and levers as they stand.
    int ExpectedMix(int c)
    {
        DeskModel model;
        for (int r = 1; r <= 3; ++r)
            for (int ch = 1; ch <= 24; ++ch)
                model.fader[r][ch] = Fader(r, ch)->GetLevel();
        for (int k = 0; k < 2; ++k) {
            model.lever[k] = K().GetLever(k);
            model.row[k] = K().GetSelectedRow(k);
        }
        return model.Mix(c);
    }

    static QTemporaryDir* s_pHome;
    static QPointingDevice* s_pScreen;
    CKalvoCFDoc m_doc;
    std::unique_ptr<CKalvoCFView> m_pView;
};
QTemporaryDir* Touch::s_pHome = nullptr;
QPointingDevice* Touch::s_pScreen = nullptr;

// Within the rounding of one window pixel at the zoom.
constexpr int kSlack = 3;

TEST_P(Touch, TwoFingersMoveTwoFadersEachToItsOwnHeight)
{
    const QPoint a = Knob(Fader(1, 3)), b = Knob(Fader(2, 7));
    Fingers().press(0, a).press(1, b);
    EXPECT_TRUE(Fader(1, 3)->IsGrabbed());
    EXPECT_TRUE(Fader(2, 7)->IsGrabbed());
    for (int i = 1; i <= 5; ++i)
        Fingers().move(0, a - QPoint(0, 12 * i)).move(1, b - QPoint(0, 5 * i));
    EXPECT_NEAR(Fader(1, 3)->GetLevel(), Desk(60) * 255 / 144, kSlack);
    EXPECT_NEAR(Fader(2, 7)->GetLevel(), Desk(25) * 255 / 144, kSlack);
    // Neither finger sweeps: the knobs beside them stay where they were.
    EXPECT_EQ(Fader(1, 4)->GetLevel(), 0);
    EXPECT_EQ(Fader(2, 8)->GetLevel(), 0);
    EXPECT_TRUE(m_doc.IsModified());
    Fingers().release(0, a - QPoint(0, 60)).release(1, b - QPoint(0, 25));
    EXPECT_FALSE(Fader(1, 3)->IsGrabbed());
    EXPECT_FALSE(Fader(2, 7)->IsGrabbed());
}

TEST_P(Touch, TwoLeversMoveIndependentlyAndTheMixFollowsEach)
{
    for (int c = 1; c <= 24; ++c) {
        K().SetFader(1, c, 10 * c);
        K().SetFader(2, c, 250 - 10 * c);
    }
    // Taps on lever A's button 1 and lever B's button 2.
    for (const CPoint& pt : {CPoint(1094, 158), CPoint(1136, 116)}) {
        Fingers().press(0, Window(pt));
        Fingers().release(0, Window(pt));
    }
    ASSERT_EQ(K().GetSelectedRow(0), 1);
    ASSERT_EQ(K().GetSelectedRow(1), 2);

    // A up fast, B down slowly (lever B's 0 is at the top: down raises it).
    const QPoint a = Knob(Lever(0)), b = Knob(Lever(1));
    Fingers().press(3, a).press(4, b);
    for (int i = 1; i <= 8; ++i) {
        Fingers().move(3, a - QPoint(0, 20 * i)).move(4, b + QPoint(0, 6 * i));
        ASSERT_NEAR(K().GetLever(0), Desk(20 * i) * 255 / 250, kSlack) << i;
        ASSERT_NEAR(K().GetLever(1), Desk(6 * i) * 255 / 250, kSlack) << i;
        for (int c : {1, 12, 24})
            ASSERT_EQ(K().GetChannelLevel(c), ExpectedMix(c)) << "channel " << c << " step " << i;
    }
    // B lifted, A still in hand: A goes on, B stays.
    Fingers().release(4, b + QPoint(0, 48)).move(3, a - QPoint(0, 200));
    const int nB = K().GetLever(1);
    Fingers().move(3, a - QPoint(0, 100));
    EXPECT_NEAR(K().GetLever(0), Desk(100) * 255 / 250, kSlack);
    EXPECT_EQ(K().GetLever(1), nB);
    EXPECT_FALSE(Lever(1)->IsGrabbed());
    EXPECT_TRUE(Lever(0)->IsGrabbed());
    EXPECT_EQ(K().GetChannelLevel(5), ExpectedMix(5));
    // A finger on a knob already in another finger's hand takes nothing.
    Fingers().stationary(3).press(5, Knob(Lever(0)));
    Fingers().stationary(3).move(5, Knob(Lever(0)) + QPoint(0, 80));
    EXPECT_NEAR(K().GetLever(0), Desk(100) * 255 / 250, kSlack);
    Fingers().release(3, a).release(5, a);
    EXPECT_FALSE(K().IsLeverHeld());
}

TEST_P(Touch, FingersAndTheMouseTogether)
{
    // A finger holds lever B; the mouse sweeps row 1 meanwhile.
    const QPoint b = Knob(Lever(1));
    Fingers().press(0, b);
    const QPoint m = Knob(Fader(1, 1));
    QTest::mousePress(Vp(), Qt::LeftButton, Qt::NoModifier, m);
    for (int c = 1; c <= 4; ++c) {
        QMouseEvent ev(QEvent::MouseMove, QPointF(Knob(Fader(1, c))), QPointF(), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
        QApplication::sendEvent(Vp(), &ev);
        Fingers().move(0, b + QPoint(0, 10 * c));
    }
    QMouseEvent up(QEvent::MouseMove, QPointF(m - QPoint(0, 40)), QPointF(), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
    QApplication::sendEvent(Vp(), &up);
    const int nSwept = Fader(1, 1)->GetLevel();
    EXPECT_NEAR(nSwept, Desk(40) * 255 / 144, kSlack);
    for (int c = 2; c <= 4; ++c)
        EXPECT_EQ(Fader(1, c)->GetLevel(), nSwept) << c;
    EXPECT_EQ(Fader(1, 5)->GetLevel(), 0);
    EXPECT_NEAR(K().GetLever(1), Desk(40) * 255 / 250, kSlack);
    const int nB = K().GetLever(1);

    // The mouse let go: the finger keeps its lever; the faders stay.
    QTest::mouseRelease(Vp(), Qt::LeftButton, Qt::NoModifier, m - QPoint(0, 40));
    EXPECT_TRUE(Lever(1)->IsGrabbed());
    EXPECT_FALSE(Fader(1, 2)->IsGrabbed());
    Fingers().move(0, b + QPoint(0, 80));
    EXPECT_GT(K().GetLever(1), nB);
    EXPECT_EQ(Fader(1, 2)->GetLevel(), nSwept);

    // The mouse cannot take the finger's lever, nor does its release free it.
    QTest::mousePress(Vp(), Qt::LeftButton, Qt::NoModifier, Knob(Lever(1)));
    QTest::mouseRelease(Vp(), Qt::LeftButton, Qt::NoModifier, Knob(Lever(1)));
    EXPECT_TRUE(Lever(1)->IsGrabbed());
    Fingers().release(0, b + QPoint(0, 80));
    EXPECT_FALSE(K().IsLeverHeld());
}

TEST_P(Touch, TapsOnRowButtonsAndHeldLamps)
{
    K().SetFader(3, 2, 200);
    K().SetLever(0, 255);
    // A tap on lever A's button 3 chooses row 3.
    const QPoint button = Window(CPoint(1094, 200 - 42 * 3));
    Fingers().press(0, button);
    Fingers().release(0, button);
    EXPECT_EQ(K().GetSelectedRow(0), 3);
    EXPECT_EQ(K().GetChannelLevel(2), 200);

    // Row 3's lamp shows the values while the finger stays, whatever a
    // second finger does meanwhile.
    const QPoint lamp = Centre(C().m_aLamps[4]);
    Fingers().press(1, lamp);
    EXPECT_TRUE(C().m_aRows[3]->IsShowingValues());
    const QPoint knob = Knob(Fader(1, 9));
    Fingers().stationary(1).press(2, knob);
    Fingers().stationary(1).release(2, knob);
    EXPECT_TRUE(C().m_aRows[3]->IsShowingValues());
    Fingers().release(1, lamp);
    EXPECT_FALSE(C().m_aRows[3]->IsShowingValues());
}

TEST_P(Touch, ArrowKeysStepTheLeverTouchedLast)
{
    K().SetLever(0, 100);
    K().SetLever(1, 100);
    // The mouse rests over lever A; a finger touches lever B.
    QCursor::setPos(Vp()->mapToGlobal(Knob(Lever(0))));
    QTest::mouseMove(Vp(), Knob(Lever(0)));
    const QPoint b = Knob(Lever(1));
    Fingers().press(0, b);
    Fingers().release(0, b);
    QTest::keyClick(m_pView.get(), Qt::Key_Up);
    EXPECT_EQ(K().GetLever(0), 100);
    EXPECT_EQ(K().GetLever(1), 99);  // B's 0 is at the top: its knob up
    // The mouse moving over the desk makes it the pointer again.
    QCursor::setPos(Vp()->mapToGlobal(Knob(Lever(0)) + QPoint(0, 1)));
    QTest::mouseMove(Vp(), Knob(Lever(0)) + QPoint(0, 1));
    QTest::keyClick(m_pView.get(), Qt::Key_Up);
    EXPECT_EQ(K().GetLever(0), 101);
}

INSTANTIATE_TEST_SUITE_P(Zoom, Touch, ::testing::Values(100, 150, CKalvoCFView::kZoomFit),
                         [](const auto& info) {
                             return info.param == 0 ? std::string("Fitted") : "At" + std::to_string(info.param);
                         });

}  // namespace
