// The master section in the running program: drawn beside the desk without
// touching it, its keys, wheel and buttons, blackout in the caption, and the
// fade time kept in the settings.
#include "AppFixture.h"

#include "control/CDeskControl.h"
#include "app/CMasterSection.h"
#include "desk/CCross1Fader.h"
#include "platform/CDC.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QTest>
#include <QWheelEvent>

namespace {
class MasterSection : public AppFixture
{
protected:
    CDeskControl& K() { return *View()->GetControl(); }
    CMasterSection& M() { return *View()->GetMasterSection(); }

    // The desk painted alone, as the view painted it before the section existed.
    QImage DeskAlone()
    {
        QImage image(CKalvoCFView::kDeskWidth, CKalvoCFView::kDeskHeight, QImage::Format_RGB32);
        image.fill(QColor(63, 63, 63));
        QPainter painter(&image);
        CDC dc(&painter);
        Console()->Draw(&dc);
        return image;
    }
    void Wheel(CPoint ptDesk, int nDelta, Qt::KeyboardModifiers modifiers = {})
    {
        const QPointF pt(ptDesk.x, ptDesk.y);
        QWheelEvent event(pt, View()->viewport()->mapToGlobal(pt), QPoint(), QPoint(0, nDelta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(View()->viewport(), &event);
    }
    void Click(CPoint ptDesk)
    {
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, QPoint(ptDesk.x, ptDesk.y));
    }
};
}  // namespace

TEST_F(MasterSection, DrawsBesideTheDeskAndLeavesEveryDeskPixelAlone)
{
    ASSERT_TRUE(Start());
    QCoreApplication::processEvents();
    EXPECT_EQ(View()->viewport()->size(), QSize(CKalvoCFView::ViewWidth(), 664));
    EXPECT_GT(CKalvoCFView::ViewWidth(), 1190);

    auto check = [this](const char* what) {
        const QImage view = View()->RenderDesk();
        ASSERT_EQ(view.size(), QSize(CKalvoCFView::ViewWidth(), 664)) << what;
        EXPECT_EQ(view.copy(0, 0, 1190, 664), DeskAlone()) << what;
    };
    check("at rest");
    K().SetBlackout(true);
    K().SetMaster(100);
    K().Go();
    K().Go();  // paused, progress shown
    check("blackout, master, paused fade");

    // The blackout button is lit red, the GO button amber; both go back.
    const QImage lit = View()->RenderDesk();
    const CPoint bo = M().GetPartRect(CMasterSection::BLACKOUT).TopLeft() + CPoint(3, 3);
    const CPoint go = M().GetPartRect(CMasterSection::GO).TopLeft() + CPoint(3, 3);
    EXPECT_EQ(lit.pixelColor(bo.x, bo.y), QColor(255, 0, 0));
    EXPECT_EQ(lit.pixelColor(go.x, go.y), QColor(255, 200, 0));
    K().SetBlackout(false);
    K().SetLever(0, 0);
    const QImage off = View()->RenderDesk();
    EXPECT_EQ(off.pixelColor(bo.x, bo.y), QColor(127, 127, 127));
    EXPECT_EQ(off.pixelColor(go.x, go.y), QColor(127, 127, 127));
}

TEST_F(MasterSection, BlackoutIsSaidInTheCaption)
{
    ASSERT_TRUE(Start());
    const QString strNormal = Frame()->windowTitle();
    Click(M().GetPartRect(CMasterSection::BLACKOUT).CenterPoint());
    EXPECT_TRUE(K().IsBlackout());
    EXPECT_TRUE(Frame()->windowTitle().startsWith(QStringLiteral("［暗転中］")));
    EXPECT_TRUE(Frame()->windowTitle().endsWith(strNormal));
    Click(M().GetPartRect(CMasterSection::BLACKOUT).CenterPoint());
    EXPECT_EQ(Frame()->windowTitle(), strNormal);
}

// Desk keys act in the view; a held Space or B acts once; in a name box the
// same keys are only typing.
TEST_F(MasterSection, KeysWorkInTheDeskAndAreTypingInANameBox)
{
    ASSERT_TRUE(Start());
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_B);
    EXPECT_TRUE(K().IsBlackout());
    // Held: an auto-repeat press, then the release that ends the hold.
    QTest::simulateEvent(View(), true, Qt::Key_B, {}, QStringLiteral("b"), true);
    QTest::simulateEvent(View(), false, Qt::Key_B, {}, QStringLiteral("b"), false);
    EXPECT_TRUE(K().IsBlackout());
    QTest::keyClick(View(), Qt::Key_B);
    EXPECT_FALSE(K().IsBlackout());

    K().SetFadeTime(50);
    QTest::keyClick(View(), Qt::Key_Space);
    EXPECT_EQ(K().GetFadeState(), CGoFade::RUNNING);
    QTest::simulateEvent(View(), true, Qt::Key_Space, {}, QStringLiteral(" "), true);
    QTest::simulateEvent(View(), false, Qt::Key_Space, {}, QStringLiteral(" "), false);
    EXPECT_EQ(K().GetFadeState(), CGoFade::RUNNING);
    QTest::keyClick(View(), Qt::Key_Space);
    EXPECT_EQ(K().GetFadeState(), CGoFade::PAUSED);

    QTest::keyClick(View(), Qt::Key_PageDown);
    EXPECT_EQ(K().GetMaster(), 254);
    QTest::keyClick(View(), Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(K().GetMaster(), 244);
    QTest::simulateEvent(View(), true, Qt::Key_PageUp, {}, QString(), true);  // step keys repeat
    EXPECT_EQ(K().GetMaster(), 245);

    K().SetLever(0, 0);  // the hand ends the paused fade
    ASSERT_EQ(K().GetFadeState(), CGoFade::IDLE);
    K().SetLinked(true);
    QTest::keyClick(View(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(K().GetLever(0), 10);
    EXPECT_EQ(K().GetLever(1), 0);  // already at the top

    CMyEdit* pEdit = Console()->m_aNameDisps[0]->GetEdit();
    pEdit->setFocus();
    QTest::keyClicks(pEdit, QStringLiteral("b "));
    EXPECT_EQ(pEdit->toPlainText(), QStringLiteral("b "));
    EXPECT_FALSE(K().IsBlackout());
    EXPECT_EQ(K().GetFadeState(), CGoFade::IDLE);
}

TEST_F(MasterSection, WheelMovesFadersLeversMasterAndFadeTime)
{
    ASSERT_TRUE(Start());
    CVudFader* pFader = Console()->m_aFaders[24 + 3];  // row 2, channel 4
    Wheel(CPoint(pFader->GetX(), pFader->GetY()), 120);
    Wheel(CPoint(pFader->GetX(), pFader->GetY()), 60);  // half a notch waits
    EXPECT_EQ(pFader->GetLevel(), 1);
    Wheel(CPoint(pFader->GetX(), pFader->GetY()), 60);
    EXPECT_EQ(pFader->GetLevel(), 2);
    EXPECT_EQ(pFader->GetValueDisplay().GetLevel(), 2);
    EXPECT_TRUE(Doc()->IsModified());

    const CPoint master = M().GetPartRect(CMasterSection::MASTER).CenterPoint();
    Wheel(master, -240, Qt::ShiftModifier);
    EXPECT_EQ(K().GetMaster(), 235);
    Wheel(master, 120);
    EXPECT_EQ(K().GetMaster(), 236);
    const CPoint time = M().GetPartRect(CMasterSection::FADE_TIME).CenterPoint();
    Wheel(time, 120);
    EXPECT_EQ(K().GetFadeTime(), 31);
    Wheel(time, -12000, Qt::ShiftModifier);
    EXPECT_EQ(K().GetFadeTime(), 0);

    CCross1Fader* pLever = Console()->m_aLevers[0];
    Wheel(CPoint(pLever->GetX(), pLever->GetY()), 360);
    EXPECT_EQ(pLever->GetLevel(), 3);
}

TEST_F(MasterSection, MasterFaderDragsAndGoButtonStartsTheFade)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
    QWindow* pWindow = Frame()->windowHandle();
    auto toWindow = [this](CPoint pt) { return View()->viewport()->mapTo(Frame(), QPoint(pt.x, pt.y)); };
    // The knob of the master at full sits at the top of its travel.
    const CRect rcMaster = M().GetPartRect(CMasterSection::MASTER);
    const CPoint knob(rcMaster.CenterPoint().x, 420 - 125);
    QTest::mousePress(pWindow, Qt::LeftButton, {}, toWindow(knob));
    QTest::mouseMove(pWindow, toWindow(knob + CPoint(0, 125)));
    QTest::mouseRelease(pWindow, Qt::LeftButton, {}, toWindow(knob + CPoint(0, 125)));
    EXPECT_EQ(K().GetMaster(), 127);
    EXPECT_FALSE(M().IsGrabbed());

    QTest::mouseClick(pWindow, Qt::LeftButton, {}, toWindow(M().GetPartRect(CMasterSection::GO).CenterPoint()));
    EXPECT_EQ(K().GetFadeState(), CGoFade::RUNNING);
    // The fade runs on its own timer.
    QTRY_COMPARE_WITH_TIMEOUT(K().GetFadeState(), CGoFade::IDLE, 10000);
    EXPECT_EQ(K().GetLever(0), 255);
}

// The GO button says which way the next GO moves the knobs and which row it
// brings on stage, a fade caught by hand included; GO pressed while the
// pointer holds a lever is refused, red, until the lever is let go.
TEST_F(MasterSection, GoButtonShowsWhereTheNextGoGoesAndARefusal)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
    K().SelectRow(0, 1);
    K().SelectRow(1, 2);
    K().SetLever(1, 255);  // both knobs at the bottom: row 2 on stage
    EXPECT_EQ(M().GetGoText(), "GO\u25B2");
    EXPECT_EQ(M().GetNextText(), "次 段1");
    K().SetFadeTime(0);
    K().Go();
    EXPECT_EQ(M().GetGoText(), "GO\u25BC");
    EXPECT_EQ(M().GetNextText(), "次 段2");
    K().SelectRow(1, 0);
    EXPECT_EQ(M().GetNextText(), "次 暗転");
    K().SelectRow(1, 2);

    // Caught by hand past half-way on the way down: still down, to row 2.
    K().SetLever(0, 255);
    K().SetLever(1, 0);
    K().SetFadeTime(30);
    K().Go();
    K().SetLever(0, 70);  // the hand
    K().SetLever(1, 185);
    EXPECT_EQ(M().GetGoText(), "GO\u25BC");
    EXPECT_EQ(M().GetNextText(), "次 段2");

    // The pointer holds lever A; GO (Space) is refused and says so.
    QWindow* pWindow = Frame()->windowHandle();
    CCross1Fader* pLever = Console()->m_aLevers[0];
    CRect rcKnob;
    pLever->GetKnobRect(rcKnob);
    const QPoint knob = View()->viewport()->mapTo(Frame(), QPoint(rcKnob.CenterPoint().x, rcKnob.CenterPoint().y));
    QTest::mousePress(pWindow, Qt::LeftButton, {}, knob);
    QTest::keyClick(View(), Qt::Key_Space);
    EXPECT_TRUE(K().IsGoRefused());
    EXPECT_EQ(K().GetFadeState(), CGoFade::IDLE);
    EXPECT_EQ(M().GetNextText(), "離して");
    const CPoint go = M().GetPartRect(CMasterSection::GO).TopLeft() + CPoint(3, 3);
    EXPECT_EQ(View()->RenderDesk().pixelColor(go.x, go.y), QColor(255, 0, 0));
    QTest::mouseRelease(pWindow, Qt::LeftButton, {}, knob);
    EXPECT_FALSE(K().IsGoRefused());
    EXPECT_EQ(K().GetFadeState(), CGoFade::IDLE);
    EXPECT_EQ(View()->RenderDesk().pixelColor(go.x, go.y), QColor(127, 127, 127));
    EXPECT_EQ(M().GetNextText(), "次 段2");
}

TEST_F(MasterSection, FadeTimeIsKeptInTheSettings)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(K().GetFadeTime(), 30);
    ASSERT_TRUE(K().SetFadeTimeText(QStringLiteral("12.5")));
    m_pApp.reset();
    DmxResetRefresh();
    ASSERT_TRUE(Start());
    EXPECT_EQ(K().GetFadeTime(), 125);
    // A stored time out of range is not taken.
    m_pApp.reset();
    DmxResetRefresh();
    QSettings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF")).setValue("Controls/FadeTime", 5000);
    ASSERT_TRUE(Start());
    EXPECT_EQ(K().GetFadeTime(), 30);
}

// Typed in the dialog: a time out of range is refused with a message and the
// old time stays; a good one is taken.
TEST_F(MasterSection, TypedFadeTimeOutOfRangeIsRefusedWithAMessage)
{
    ASSERT_TRUE(Start());
    QStringList arrMessages;
    QString strTyped;
    QTimer answer;  // answers whichever modal window is up
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* pModal = QApplication::activeModalWidget();
        if (auto* pInput = qobject_cast<QInputDialog*>(pModal)) {
            pInput->setTextValue(strTyped);
            pInput->accept();
        } else if (auto* pBox = qobject_cast<QMessageBox*>(pModal)) {
            arrMessages.append(pBox->text());
            pBox->accept();
        }
    });
    answer.start(20);
    strTyped = QStringLiteral("100");
    View()->OnFadeTimeDialog();
    EXPECT_EQ(K().GetFadeTime(), 30);
    ASSERT_EQ(arrMessages.size(), 1);
    EXPECT_TRUE(arrMessages[0].contains(QStringLiteral("99.9")));
    strTyped = QStringLiteral("4.5");
    View()->OnFadeTimeDialog();
    EXPECT_EQ(K().GetFadeTime(), 45);
    EXPECT_EQ(arrMessages.size(), 1);
}
