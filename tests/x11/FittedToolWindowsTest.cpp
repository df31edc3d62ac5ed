// The desk's window, the patch window and the monitor of the real program on
// a screen smaller than they are (run on a 1024 x 768 virtual display).
#include "app/AppFixture.h"
#include "windows/CMonFrame.h"
#include "windows/CMonView.h"
#include "windows/CPatchFrame.h"
#include "windows/CPatchView.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <cmath>

using FittedToolWindows = AppFixture;

// The desk opens fitted, whole on the screen, and its window holds the fitted
// desk without an empty band beside or below it.
TEST_F(FittedToolWindows, TheDeskOpensFittedInAWindowOfItsOwnProportions)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    const QRect rcScreen = QGuiApplication::primaryScreen()->availableGeometry();
    if (rcScreen.width() > 1200)
        GTEST_SKIP() << "needs a screen narrower than the desk, such as 1024 x 768";
    ASSERT_TRUE(Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
    QCoreApplication::processEvents();
    EXPECT_EQ(View()->GetZoomPercent(), CKalvoCFView::kZoomFit);
    const qreal dZoom = View()->GetZoom();
    EXPECT_LT(dZoom, 1.0);
    EXPECT_TRUE(rcScreen.contains(Frame()->frameGeometry()));
    EXPECT_FALSE(View()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(View()->verticalScrollBar()->isVisible());
    const QSize szViewport = View()->viewport()->size();
    EXPECT_NEAR(szViewport.width(), CKalvoCFView::ViewWidth() * dZoom, 2.0);
    EXPECT_NEAR(szViewport.height(), CKalvoCFView::kDeskHeight * dZoom, 2.0);
    // The View menu says so: fitted at the factor drawn, no step held by the screen.
    QMenu* pMenu = Frame()->menuBar()->actions()[2]->menu();
    emit pMenu->aboutToShow();
    for (QAction* pAction : pMenu->actions()) {
        if (!pAction->isCheckable())
            continue;
        const int nPercent = pAction->data().toInt();
        SCOPED_TRACE(nPercent);
        EXPECT_EQ(pAction->isChecked(), nPercent == CKalvoCFView::kZoomFit);
        EXPECT_EQ(pAction->isEnabled(), nPercent == CKalvoCFView::kZoomFit);
        if (nPercent == CKalvoCFView::kZoomFit) {
            EXPECT_TRUE(pAction->text().endsWith(QStringLiteral(" (いまは %1%)").arg(std::lround(dZoom * 100))))
                << pAction->text().toStdString();
        }
    }
}

// Both open whole on the screen, drawn smaller, without scroll bars; in the
// patch Tab and Enter step through all 512 boxes, each in view, and a number
// typed into a box patches that box's dimmer.
TEST_F(FittedToolWindows, OpenWholeOnASmallScreenAndThePatchStepsThroughEveryDimmer)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    const QRect rcScreen = QGuiApplication::primaryScreen()->availableGeometry();
    if (rcScreen.width() > 1400)
        GTEST_SKIP() << "needs a screen narrower than the windows, such as 1024 x 768";
    ASSERT_TRUE(Start());
    m_pApp->OnCommand(CMainFrame::ID_TOOLS_PATCH);
    auto* pPatch = qobject_cast<CPatchFrame*>(View()->m_pPatchFrame);
    ASSERT_NE(pPatch, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pPatch));
    pPatch->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pPatch));
    CPatchView* pPatchView = pPatch->GetView();
    EXPECT_LT(pPatchView->GetScale(), 1.0);

    QWidget* pViewport = pPatchView->viewport();
    auto inView = [&](int d) {
        CMyEdit* pBox = pPatchView->m_arrEdit[d - 1];
        return pViewport->rect().contains(QRect(pBox->mapTo(pViewport, QPoint(0, 0)), pBox->size()));
    };
    pPatchView->m_arrEdit[0]->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pPatchView->m_arrEdit[0]->hasFocus(); }));
    for (int d = 2; d <= 513; ++d) {
        const int nNext = d > 512 ? 1 : d;
        QTest::keyClick(QApplication::focusWidget(), d % 2 ? Qt::Key_Tab : Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), pPatchView->m_arrEdit[nNext - 1]) << nNext;
        ASSERT_TRUE(inView(nNext)) << nNext;
    }
    for (int d = 1; d < 300; ++d)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
    EXPECT_EQ(Doc()->m_arrDimmers[300]->GetChannel(), 3);
    EXPECT_GE(Console()->m_aOutChans[3]->m_arrPatch.Find(300), 0);

    m_pApp->OnCommand(CMainFrame::ID_TOOLS_MONITOR);
    CMonFrame* pMonitor = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        pMonitor = pMonitor ? pMonitor : qobject_cast<CMonFrame*>(w);
    ASSERT_NE(pMonitor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pMonitor));
    CMonView* pMonView = pMonitor->GetView();
    EXPECT_LT(pMonView->GetScale(), 1.0);
    const QSize sizeMonitor(qCeil(CMonView::CX_SCROLL * pMonView->GetScale()),
                            qCeil(CMonView::CY_SCROLL * pMonView->GetScale()));
    EXPECT_EQ(pMonView->viewport()->size().expandedTo(sizeMonitor), pMonView->viewport()->size());

    for (QMainWindow* pFrame : {static_cast<QMainWindow*>(pPatch), static_cast<QMainWindow*>(pMonitor)}) {
        SCOPED_TRACE(pFrame->windowTitle().toStdString());
        EXPECT_TRUE(rcScreen.contains(pFrame->frameGeometry()));
        auto* pArea = qobject_cast<QAbstractScrollArea*>(pFrame->centralWidget());
        ASSERT_NE(pArea, nullptr);
        EXPECT_FALSE(pArea->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(pArea->verticalScrollBar()->isVisible());
    }
}
