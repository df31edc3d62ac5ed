// The console view paints only what was damaged: after drags, a held row
// lamp, a link and scrolling, what the window shows equals a full repaint,
// and a full repaint equals the desk rendered whole. Run at device pixel
// ratio 1 and, by a second ctest entry, at 2.
#include "app/CKalvoCFView.h"
#include "console/CVudConsole.h"
#include "desk/CCross1Fader.h"
#include "desk/CCrossFader.h"
#include "desk/CVud.h"
#include "desk/CVudButton.h"
#include "desk/CVudFader.h"
#include "desk/CVudLamp.h"
#include "output/DmxRefresh.h"
#include "res/KalvoResources.h"
#include "show/CKalvoCFDoc.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

class ViewPaint : public ::testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite()
    {
        s_pHome = new QTemporaryDir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, s_pHome->path());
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
        // Smaller than the desk, so it scrolls.
        m_pView->resize(700, 450);
        m_pView->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pView.get()));
        for (int i = 0; i < 72; ++i)
            C().m_aFaders[i]->SetLevel(static_cast<BYTE>(i * 7 % 256));
        m_pView->viewport()->repaint();
    }
    void TearDown() override
    {
        m_pView.reset();
        DmxResetRefresh();
    }

    CVudConsole& C() { return *m_pView->GetConsole(); }
    QWidget* Vp() { return m_pView->viewport(); }
    // A desk client point (desk less the view's scroll position) in window
    // pixels, at the view's zoom.
    QPoint Centre(const CRect& rc)
    {
        const CPoint pt = m_pView->GetScrollPosition();
        const qreal z = m_pView->GetZoom();
        const QPoint ptScroll(m_pView->horizontalScrollBar()->value(), m_pView->verticalScrollBar()->value());
        return QPoint(qRound((rc.CenterPoint().x + pt.x) * z + 0.4), qRound((rc.CenterPoint().y + pt.y) * z + 0.4)) -
               ptScroll;
    }
    QPoint Knob(CFader* pFader)
    {
        CRect rc;
        return Centre(pFader->GetKnobRect(rc));
    }
    QPoint Lamp(CVudLamp* pLamp)
    {
        CRect rc;
        return Centre(pLamp->GetRect(rc));
    }
    void Settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    void Drag(QPoint ptFrom, QPoint ptTo)
    {
        QTest::mousePress(Vp(), Qt::LeftButton, Qt::NoModifier, ptFrom);
        Settle();
        for (int i = 1; i <= 6; ++i) {
            QMouseEvent ev(QEvent::MouseMove, QPointF(ptFrom + (ptTo - ptFrom) * i / 6), QPointF(),
                           Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Vp(), &ev);
            Settle();  // one paint per move, as the operator's moves come
        }
        QTest::mouseRelease(Vp(), Qt::LeftButton, Qt::NoModifier, ptTo);
        Settle();
    }
    // What the window holds of the desk area now, in device pixels.
    QImage Shown()
    {
        const qreal dpr = Vp()->devicePixelRatioF();
        const QRect rcVp(Vp()->mapTo(m_pView.get(), QPoint()) * dpr, Vp()->size() * dpr);
        Settle();
        // The window's buffer itself: a grab would paint the widget afresh.
        QPaintDevice* pDevice = m_pView->backingStore()->paintDevice();
        if (!pDevice || pDevice->devType() != QInternal::Image)
            return QImage();
        return static_cast<QImage*>(pDevice)->copy(rcVp).convertToFormat(QImage::Format_RGB32);
    }
    // The window after it has painted itself whole must hold the same pixels,
    // and its desk part must be the desk rendered whole at the scroll position.
    void ExpectFullRepaintEquals(const char* szStep)
    {
        SCOPED_TRACE(szStep);
        const QImage imgShown = Shown();
        Vp()->repaint();
        const QImage imgFull = Shown();
        ASSERT_FALSE(imgShown.isNull());
        EXPECT_TRUE(imgShown == imgFull) << "first differing pixel " << FirstDifference(imgShown, imgFull);

        // At a fractional ratio or zoom a scroll position falls between device
        // pixels, where a whole-desk image cannot be cut to match.
        const qreal dpr = Vp()->devicePixelRatioF();
        if (dpr != std::floor(dpr) || m_pView->GetZoom() != 1.0)
            return;
        const CPoint pt = m_pView->GetScrollPosition();
        const QImage imgDesk = m_pView->RenderDesk(dpr).convertToFormat(QImage::Format_RGB32);
        const QImage imgPart = imgDesk.copy(QRect(QPoint(pt.x, pt.y) * dpr, imgFull.size()));
        const QImage imgWindowPart = imgFull;
        EXPECT_TRUE(imgPart == imgWindowPart) << "first differing pixel " << FirstDifference(imgPart, imgWindowPart);
    }
    static std::string FirstDifference(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size())
            return "sizes differ";
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return std::to_string(x) + "," + std::to_string(y);
        return "none";
    }

    static inline QTemporaryDir* s_pHome = nullptr;
    CKalvoCFDoc m_doc;
    std::unique_ptr<CKalvoCFView> m_pView;
};

}  // namespace

TEST_P(ViewPaint, WhatTheWindowShowsEqualsAFullRepaint)
{
    SCOPED_TRACE(GetParam());
    // A sweep across row 1 and a single fader of row 3.
    Drag(Knob(C().m_aFaders[0]), Knob(C().m_aFaders[4]) - QPoint(0, 40));
    const BYTE nBefore = C().m_aFaders[50]->GetLevel();
    Drag(Knob(C().m_aFaders[50]), Knob(C().m_aFaders[50]) + QPoint(0, 70));
    ASSERT_LT(C().m_aFaders[50]->GetLevel(), nBefore);  // the pointer reached the knob
    ExpectFullRepaintEquals("fader drags");

    // Holding a row lamp shows the row's values over the knobs.
    QTest::mousePress(Vp(), Qt::LeftButton, Qt::NoModifier, Lamp(C().m_aLamps[2]));
    ASSERT_TRUE(C().m_aRows[2]->IsShowingValues());
    ExpectFullRepaintEquals("lamp held");
    QTest::mouseRelease(Vp(), Qt::LeftButton, Qt::NoModifier, Lamp(C().m_aLamps[2]));
    ExpectFullRepaintEquals("lamp released");

    // Scrolled to the cross-fader: a row goes live and the levers move,
    // linked, so all 24 level displays change with each move.
    m_pView->horizontalScrollBar()->setValue(m_pView->horizontalScrollBar()->maximum());
    m_pView->verticalScrollBar()->setValue(37);
    ExpectFullRepaintEquals("scrolled");
    QTest::mouseClick(Vp(), Qt::LeftButton, Qt::NoModifier, Lamp(C().m_aButtons[1]));
    QTest::mouseDClick(Vp(), Qt::LeftButton, Qt::NoModifier, Knob(C().m_aLevers[1]));
    QTest::mouseRelease(Vp(), Qt::LeftButton, Qt::NoModifier, Knob(C().m_aLevers[1]));
    ASSERT_TRUE(C().m_pCrossFader->IsLinked());
    Drag(Knob(C().m_aLevers[0]), Knob(C().m_aLevers[0]) - QPoint(0, 120));
    ASSERT_GT(C().m_aLevers[0]->GetLevel(), 0);
    ExpectFullRepaintEquals("linked levers with a live row");

    // Back to the left, part way: a drag there after scrolling.
    m_pView->horizontalScrollBar()->setValue(123);
    m_pView->verticalScrollBar()->setValue(0);
    Drag(Knob(C().m_aFaders[10]), Knob(C().m_aFaders[10]) - QPoint(0, 200));
    ExpectFullRepaintEquals("dragged after scrolling back");

    // A scaled desk keeps its knobs scaled, for its own zoom only.
    const bool bScaled = m_pView->GetZoom() * Vp()->devicePixelRatioF() != 1.0;
    EXPECT_EQ(m_pView->GetScaledBitmaps().Count() > 0, bScaled);
    m_pView->SetZoomPercent(GetParam() == 100 ? 150 : 100);
    EXPECT_EQ(m_pView->GetScaledBitmaps().Count(), 0);
}

// At 100 % (as always) and zoomed by a factor that puts edges between pixels.
INSTANTIATE_TEST_SUITE_P(Zoom, ViewPaint, ::testing::Values(100, 150));
